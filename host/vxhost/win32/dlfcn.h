// Plug-in libraries on Windows: LoadLibrary, GetProcAddress, FreeLibrary.
#pragma once

#define RTLD_NOW 2
#define RTLD_LOCAL 0

void* dlopen(const char* path, int flags);
void* dlsym(void* library, const char* name);
int dlclose(void* library);
// The reason of the last failed dlopen, as Windows words it.
const char* dlerror();

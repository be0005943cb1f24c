// Writes vxmath/tables.inc: the constants and tables of the math library,
// each rounded from a 2000-bit MPFR value, so that no digit is typed by hand.
// Not part of the build; run it after changing a table's shape:
//   g++ -O2 tools/mathtables.cpp -lmpfr -lgmp -o /tmp/mathtables && /tmp/mathtables > vxmath/tables.inc
#include <mpfr.h>
#include <stdint.h>
#include <initializer_list>
#include <stdio.h>

namespace {

const mpfr_prec_t Precision = 2000;
const int ExpSteps = 128;     // exp's table: 2^(j/128)
const int AtanSteps = 64;     // atan's table: atan(k/64)
const int LogSteps = 128;     // log's table: centres 1 + j/128
const int LogFirst = -38, LogLast = 53;   // (m - 1) * 128 for m in [sqrt(1/2), sqrt(2))

struct Big {
  mpfr_t v;
  explicit Big(mpfr_prec_t bits = Precision) { mpfr_init2(v, bits); }
  ~Big() { mpfr_clear(v); }
};

// A value as the sum of two doubles, hi = RN(v), lo = RN(v - hi).
void printPair(const mpfr_t v, const char* after) {
  Big rest;
  double hi = mpfr_get_d(v, MPFR_RNDN);
  mpfr_sub_d(rest.v, v, hi, MPFR_RNDN);
  printf("{%a, %a}%s", hi, mpfr_get_d(rest.v, MPFR_RNDN), after);
}

// v cut to its leading `bits` significant bits, and the rest rounded.
void printSplit(const char* name, const mpfr_t v, int bits) {
  Big head(bits), rest;
  mpfr_set(head.v, v, MPFR_RNDZ);
  mpfr_sub(rest.v, v, head.v, MPFR_RNDN);
  printf("const double %sHead = %a;  // %d bits\n", name, mpfr_get_d(head.v, MPFR_RNDN), bits);
  printf("const double %sTail = %a;\n", name, mpfr_get_d(rest.v, MPFR_RNDN));
}

void printDouble(const char* name, const mpfr_t v) {
  printf("const double %s = %a;\n", name, mpfr_get_d(v, MPFR_RNDN));
}

// pi/2 in pieces for the reduction, 2/pi, and pi/2 and pi as pairs.
void printPiConstants(const Big& pi, const Big& halfPi, const Big& twoOverPi) {
  Big t;
  printf("// pi/2 in three 33-bit pieces and a rest: n * piece is exact for n < 2^20.\n");
  mpfr_set(t.v, halfPi.v, MPFR_RNDN);
  for (const char* piece : {"HalfPi1", "HalfPi2", "HalfPi3"}) {
    Big head(33);
    mpfr_set(head.v, t.v, MPFR_RNDZ);
    printf("const double %s = %a;\n", piece, mpfr_get_d(head.v, MPFR_RNDN));
    mpfr_sub(t.v, t.v, head.v, MPFR_RNDN);
  }
  printf("const double HalfPiRest = %a;\n", mpfr_get_d(t.v, MPFR_RNDN));
  {
    Big head(33);
    mpfr_set(head.v, halfPi.v, MPFR_RNDZ);
    mpfr_sub(t.v, halfPi.v, head.v, MPFR_RNDN);
    printf("const double HalfPi1Rest = %a;   // pi/2 - HalfPi1\n", mpfr_get_d(t.v, MPFR_RNDN));
  }
  printDouble("TwoOverPi", twoOverPi.v);
  printf("const DoubleDouble HalfPi = ");
  printPair(halfPi.v, ";\n");
  printf("const DoubleDouble Pi = ");
  printPair(pi.v, ";\n");

}

// The words of 2/pi for the reduction of huge arguments.
void printTwoOverPiBits(const Big& twoOverPi) {
  Big t, u;
  printf("\n// The fraction of 2/pi in 32-bit words, most significant first, for\n"
         "// the reduction of huge arguments.\n");
  printf("const uint32_t TwoOverPiBits[] = {\n");
  mpfr_set(t.v, twoOverPi.v, MPFR_RNDN);
  for (int i = 0; i < 40; ++i) {
    mpfr_mul_2ui(t.v, t.v, 32, MPFR_RNDN);
    mpfr_floor(u.v, t.v);
    printf("%s0x%08lx,%s", i % 6 == 0 ? "    " : " ", mpfr_get_ui(u.v, MPFR_RNDN),
           i % 6 == 5 ? "\n" : "");
    mpfr_sub(t.v, t.v, u.v, MPFR_RNDN);
  }
  printf("\n};\n");

}

void printExpTables(const Big& ln2) {
  Big t;
  printf("\n// exp: ln 2 / %d with a 35-bit head (k * head exact for |k| < 2^18).\n", ExpSteps);
  mpfr_div_ui(t.v, ln2.v, ExpSteps, MPFR_RNDN);
  printSplit("Ln2PerStep", t.v, 35);
  mpfr_ui_div(t.v, ExpSteps, ln2.v, MPFR_RNDN);
  printDouble("StepsPerLn2", t.v);
  printf("// 2^(j/%d) for j = 0 .. %d.\n", ExpSteps, ExpSteps - 1);
  printf("const int ExpSteps = %d;\n", ExpSteps);
  printf("const DoubleDouble ExpTable[] = {\n");
  for (int j = 0; j < ExpSteps; ++j) {
    mpfr_set_si(t.v, j, MPFR_RNDN);
    mpfr_div_ui(t.v, t.v, ExpSteps, MPFR_RNDN);
    mpfr_exp2(t.v, t.v, MPFR_RNDN);
    printf("    ");
    printPair(t.v, ",\n");
  }
  printf("};\n");

}

void printLogTables(const Big& ln2) {
  Big t, u;
  printf("\n// log: ln 2 with a 42-bit head (e * head exact for |e| < 2^11).\n");
  printSplit("Ln2", ln2.v, 42);
  printf("// For j = %d .. %d: 1 / (1 + j/%d) rounded to a double, and -ln of that\n"
         "// double, so that m * inverse - 1 is small for m near 1 + j/%d.\n",
         LogFirst, LogLast, LogSteps, LogSteps);
  printf("const int LogSteps = %d, LogFirst = %d;\n", LogSteps, LogFirst);
  printf("struct LogEntry { double inverse; DoubleDouble minusLog; };\n");
  printf("const LogEntry LogTable[] = {\n");
  for (int j = LogFirst; j <= LogLast; ++j) {
    mpfr_set_si(t.v, LogSteps + j, MPFR_RNDN);
    mpfr_ui_div(t.v, LogSteps, t.v, MPFR_RNDN);
    double inverse = mpfr_get_d(t.v, MPFR_RNDN);
    mpfr_set_d(u.v, inverse, MPFR_RNDN);
    mpfr_log(u.v, u.v, MPFR_RNDN);
    mpfr_neg(u.v, u.v, MPFR_RNDN);
    printf("    {%a, ", inverse);
    printPair(u.v, "},\n");
  }
  printf("};\n");

}

void printAtanTable() {
  Big t;
  printf("\n// atan(k/%d) for k = 0 .. %d.\n", AtanSteps, AtanSteps);
  printf("const int AtanSteps = %d;\n", AtanSteps);
  printf("const DoubleDouble AtanTable[] = {\n");
  for (int k = 0; k <= AtanSteps; ++k) {
    mpfr_set_si(t.v, k, MPFR_RNDN);
    mpfr_div_ui(t.v, t.v, AtanSteps, MPFR_RNDN);
    mpfr_atan(t.v, t.v, MPFR_RNDN);
    printf("    ");
    printPair(t.v, ",\n");
  }
  printf("};\n");
}

}  // namespace

int main() {
  Big pi, halfPi, twoOverPi, ln2;
  mpfr_const_pi(pi.v, MPFR_RNDN);
  mpfr_div_ui(halfPi.v, pi.v, 2, MPFR_RNDN);
  mpfr_ui_div(twoOverPi.v, 2, pi.v, MPFR_RNDN);
  mpfr_const_log2(ln2.v, MPFR_RNDN);

  printf("// Generated by tools/mathtables.cpp from 2000-bit MPFR values; do not edit.\n\n");
  printPiConstants(pi, halfPi, twoOverPi);
  printTwoOverPiBits(twoOverPi);
  printExpTables(ln2);
  printLogTables(ln2);
  printAtanTable();
  return 0;
}

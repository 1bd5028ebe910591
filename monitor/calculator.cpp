/*
 * Evaluates the monitor's inline calculations left to right with no precedence, keeping the
 * running value in cpu_MonitorParam2, the number being typed in cpu_MonitorParam1 and the pending
 * operator in cpu_MonitorOperator. Each operator folds the pending one first, and a blank or a
 * point then finishes the calculation.
 */
#include <string>

#include "monitor/monitor.h"
#include "util/diag.h"
#include "util/hex.h"

namespace {

std::string operatorText(Int op) { return std::string(1, static_cast<char>(op)); }

}  // namespace

Int cpu_MonitorOperate(Int left, Int op, Int right) {
  // Quotient toward zero; the one quotient that overflows wraps to itself.
  auto quotient = [](Int l, Int r) -> Int {
    if (r == 0) return 0;
    if (r == -1) return u_WrapSub(0, l);
    return l / r;
  };
  switch (op) {
    case '+':
      return u_WrapAdd(left, right);
    case '-':
      return u_WrapSub(left, right);
    case '*':
      return u_WrapMul(left, right);
    case '/':
      return quotient(left, right);
    case '%':
      // The remainder is left - quotient * right, so it takes the sign of left.
      if (right == 0) return left;
      return u_WrapSub(left, u_WrapMul(quotient(left, right), right));
    case '&':
      return left & right;
    case '|':
      return left | right;
    case '^':
      return left ^ right;
    default:
      return left;
  }
}

void cpu_MonitorCalc() {
  const Int op = cpu_MonitorChar;
  // With no number typed, the calculation starts from the current address.
  if (cpu_MonitorParam1 < 0) {
    cpu_MonitorParam2 = cpu_MonitorAdr;
  } else if (cpu_MonitorParam2 >= 0) {
    u_Diag("cpu_MonitorCalc: " + operatorText(cpu_MonitorOperator) + " $" + u_HexMin(cpu_MonitorParam2) + " = ",
           false);
    cpu_MonitorParam2 = cpu_MonitorOperate(cpu_MonitorParam2, cpu_MonitorOperator, cpu_MonitorParam1);
    u_Diag(std::to_string(cpu_MonitorParam1));
  } else {
    cpu_MonitorParam2 = cpu_MonitorParam1;
  }
  u_Diag("cpu_MonitorCalc: Operator " + std::to_string(op) + " = $" + u_HexMin(cpu_MonitorParam2));
  cpu_MonitorOperator = op;
  cpu_MonitorParam1 = -1;
  cpu_MonitorDigits = 0;
  cpu_MonitorStoreMode = false;
  cpu_MonitorCalcMode = true;
}

void cpu_MonitorCompleteAtBlank() {
  if (cpu_MonitorParam1 >= 0) {
    u_Diag("cpu_Monitor_20: Calc = $" + u_HexMin(cpu_MonitorParam2));
    cpu_MonitorParam2 = cpu_MonitorOperate(cpu_MonitorParam2, cpu_MonitorOperator, cpu_MonitorParam1);
    cpu_MonitorOutput.push_back('=');
    u_AppendHexMin(cpu_MonitorOutput, cpu_MonitorParam2);
  } else {
    // No right operand means no result is shown, and the value drops to 0.
    cpu_MonitorParam2 = 0;
  }
  cpu_MonitorCommonReset();
}

void cpu_MonitorCompleteAtPoint() {
  // A missing right operand counts as 0, and the result goes into cpu_MonitorParam1, not
  // cpu_MonitorParam2.
  if (cpu_MonitorParam1 < 0) {
    u_Diag("cpu_Monitor_46: Calc cpu_MonitorParam1 < 0");
    cpu_MonitorParam1 = 0;
  }
  u_Diag("cpu_Monitor_46: Calc = $" + u_HexMin(cpu_MonitorParam2));
  cpu_MonitorParam1 = cpu_MonitorOperate(cpu_MonitorParam2, cpu_MonitorOperator, cpu_MonitorParam1);
}

// Stands in for the interpreter in the runner benchmark: prints one small
// JSON line and exits, so the measured time is the runner's own work plus
// one process start.
#include <unistd.h>

int main() {
  static constexpr char kLine[] = "{\"ok\":true}\n";
  return ::write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0 ? 1 : 0;
}

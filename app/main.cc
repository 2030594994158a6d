#include <cstdio>

int main() {
  std::fprintf(stderr, "dorvesta: not assembled yet\n");
  return 1;
}

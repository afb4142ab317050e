#include <cstdio>

#include "program/TavrelInitialize.h"

int main(int argc, char** argv) {
  tavrel::TavrelInitialize(argc, argv);
  return 0;
}

/*
 * Passes the command-line arguments and the standard streams to principal and returns its exit
 * code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "reproducao.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return darevuze::replay::principal(args, std::cin, std::cout, std::cerr);
}

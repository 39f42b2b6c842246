// framesig: records and checks the frame signatures of a video decoder's
// output with libframesig.
#include "command_line.h"
#include "interrupt.h"
#include "options.h"

int main(int argc, char **argv) {
  using namespace framesig_cli;
  IgnoreBrokenPipes();
  CommandLine cli;
  RegisterRecordCommand(&cli);
  RegisterCheckCommand(&cli);
  RegisterInfoCommand(&cli);
  return cli.Run(argc, argv);
}

// A PostgreSQL history opened through libframesig_postgres.so, loaded only
// by a run that names one (platform/program_module.h).
#include "database.h"
#include "database_backends.h"
#include "platform/program_module.h"

namespace framesig::history {

namespace {

using OpenFunction = Database *(*)(const std::string &url, std::string *error);

constexpr char kModule[] = "libframesig_postgres.so";
constexpr char kOpen[] = "FramesigOpenPostgres";

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string &url, std::string *error) {
  std::string reason;
  const auto open =
      reinterpret_cast<OpenFunction>(host::ProgramModuleSymbol(kModule, kOpen, &reason));
  std::unique_ptr<Database> db(open != nullptr ? open(url, &reason) : nullptr);
  if (!db) {
    *error = "cannot connect to the PostgreSQL database " + Redacted(url) + ": " + reason;
  }
  return db;
}

}  // namespace framesig::history

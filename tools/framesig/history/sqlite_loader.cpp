// A SQLite history opened through libframesig_sqlite.so, loaded only by a run
// that names one (platform/program_module.h).
#include "database.h"
#include "database_backends.h"
#include "platform/program_module.h"

namespace framesig::history {

namespace {

using OpenFunction = Database *(*)(const std::string &path, bool create, std::string *error);

constexpr char kModule[] = "libframesig_sqlite.so";
constexpr char kOpen[] = "FramesigOpenSqlite";

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string &path, bool create, std::string *error) {
  std::string reason;
  const auto open =
      reinterpret_cast<OpenFunction>(host::ProgramModuleSymbol(kModule, kOpen, &reason));
  std::unique_ptr<Database> db(open != nullptr ? open(path, create, &reason) : nullptr);
  if (!db) {
    *error = "cannot open the SQLite file " + path + ": " + reason;
  }
  return db;
}

}  // namespace framesig::history

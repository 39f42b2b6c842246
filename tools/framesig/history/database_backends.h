// The two databases the history runs on.
#ifndef FRAMESIG_TOOLS_HISTORY_DATABASE_BACKENDS_H
#define FRAMESIG_TOOLS_HISTORY_DATABASE_BACKENDS_H

#include <memory>
#include <string>

#include "database.h"

namespace framesig::history {

std::unique_ptr<Database> OpenSqlite(const std::string &path, bool create, std::string *error);
std::unique_ptr<Database> OpenPostgres(const std::string &url, std::string *error);

}  // namespace framesig::history

#endif  // FRAMESIG_TOOLS_HISTORY_DATABASE_BACKENDS_H

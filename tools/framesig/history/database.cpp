/*
 * Chooses the history's backend by URL scheme, compared case-sensitively; any other text is taken
 * as a SQLite path.
 */
#include "database.h"

#include "database_backends.h"

namespace framesig::history {

bool IsPostgresUrl(const std::string &where) {
  for (const char *scheme : {"postgresql://", "postgres://"}) {
    if (where.compare(0, std::string(scheme).size(), scheme) == 0) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<Database> OpenDatabase(const std::string &where, bool create, std::string *error) {
  return IsPostgresUrl(where) ? OpenPostgres(where, error) : OpenSqlite(where, create, error);
}

std::string Redacted(const std::string &where) {
  if (!IsPostgresUrl(where)) {
    return where;
  }
  const size_t start = where.find("://") + 3;
  const size_t at = where.find('@', start);
  const size_t slash = where.find('/', start);
  // An '@' after the first slash belongs to the path, not to a login.
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) {
    return where;
  }
  const size_t colon = where.find(':', start);
  if (colon == std::string::npos || colon > at) {
    return where;
  }
  return where.substr(0, colon + 1) + "***" + where.substr(at);
}

}  // namespace framesig::history

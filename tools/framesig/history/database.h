// The results history's database: SQLite (a file) or PostgreSQL (a
// postgresql:// URL), behind one small interface so that the history's SQL
// is written once. Every value goes in and comes out as text; SQL names its
// parameters $1, $2, ... in order.
#ifndef FRAMESIG_TOOLS_HISTORY_DATABASE_H
#define FRAMESIG_TOOLS_HISTORY_DATABASE_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace framesig::history {

using Value = std::optional<std::string>;  // nullopt: SQL NULL
using Row = std::vector<Value>;

class Database {
 public:
  virtual ~Database() = default;
  // "SQLite file history.db", "PostgreSQL database framesig on host:5432".
  virtual std::string Describe() const = 0;
  // Runs one statement; the rows it returns in *rows (may be null). False
  // with the database's reason.
  virtual bool Execute(const std::string &sql, const std::vector<Value> &params,
                       std::vector<Row> *rows, std::string *error) = 0;
  // A transaction that writers take one at a time.
  virtual bool BeginWrite(std::string *error) = 0;
  virtual bool Commit(std::string *error) = 0;
  virtual void Rollback() = 0;
  // The column type of a generated row id.
  virtual const char *IdColumn() const = 0;
  // Whether the table exists; false with *error empty when it does not.
  virtual bool HasTable(const std::string &name, std::string *error) = 0;
};

// Whether where names a PostgreSQL database rather than a SQLite file.
bool IsPostgresUrl(const std::string &where);

// Opens the database where names (postgresql://... or postgres://..., else
// a SQLite file, which create makes when missing). nullptr with the reason.
std::unique_ptr<Database> OpenDatabase(const std::string &where, bool create, std::string *error);

// where as messages show it: a URL's password left out.
std::string Redacted(const std::string &where);

}  // namespace framesig::history

#endif  // FRAMESIG_TOOLS_HISTORY_DATABASE_H

// SQLite: one file, writers one at a time (BEGIN IMMEDIATE), each waiting a
// while for the others before it gives up with "database is locked".
#include <sqlite3.h>

#include <memory>

#include "database.h"

namespace framesig::history {

namespace {

constexpr int kBusyMilliseconds = 5000;

// Open must succeed before any statement is run, since db_ is null until then. SQLITE_OPEN_NOMUTEX
// turns off SQLite's own locking of the connection, so only one thread at a time may use an
// object.
class SqliteDatabase : public Database {
 public:
  SqliteDatabase(const std::string &path, bool create) : path_(path), create_(create) {}
  // Also right after a failed open, which can leave a handle to close; closing null does nothing.
  ~SqliteDatabase() override { sqlite3_close(db_); }

  bool Open(std::string *error) {
    // Reading a history never makes one.
    const int flags =
        (create_ ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      *error = Failure();
      return false;
    }
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    return true;
  }

  std::string Describe() const override { return "SQLite file " + path_; }

  // Runs a single statement and appends its result to rows without clearing them. SQLite numbers
  // $1, $2 and so on by first appearance in the text, so sql must introduce them in ascending
  // order to match params.
  bool Execute(const std::string &sql, const std::vector<Value> &params, std::vector<Row> *rows,
               std::string *error) override {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      *error = Failure();
      return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (params[i]) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        sqlite3_bind_text(statement, index, params[i]->c_str(), static_cast<int>(params[i]->size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, index);
      }
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      // Rows nobody asked for are still stepped through, because the statement is complete only at
      // SQLITE_DONE.
      if (rows == nullptr) {
        continue;
      }
      Row row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char *text = sqlite3_column_text(statement, c);
        // SQL NULL becomes an empty Value, distinct from an empty string. The text is copied now
        // because the next step invalidates the pointer.
        row.push_back(text == nullptr ? Value()
                                      : Value(std::string(reinterpret_cast<const char *>(text))));
      }
      rows->push_back(row);
    }
    // Finalized before the result is looked at, so that both ways out release the statement.
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) {
      *error = Failure();
      return false;
    }
    return true;
  }

  bool BeginWrite(std::string *error) override {
    // Taking the write lock at the start keeps another writer from slipping in between the schema
    // check and the inserts that follow it.
    return Execute("BEGIN IMMEDIATE", {}, nullptr, error);
  }
  bool Commit(std::string *error) override { return Execute("COMMIT", {}, nullptr, error); }
  void Rollback() override {
    std::string ignored;
    // The caller already holds the error that led here, so a failing rollback does not replace it.
    Execute("ROLLBACK", {}, nullptr, &ignored);
  }
  const char *IdColumn() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
  bool HasTable(const std::string &name, std::string *error) override {
    std::vector<Row> rows;
    // Cleared so that false with an empty error can only mean a missing table; SchemaVersion
    // relies on this.
    error->clear();
    return Execute("SELECT name FROM sqlite_master WHERE type = 'table' AND name = $1", {name},
                   &rows, error) &&
           !rows.empty();
  }

 private:
  std::string Failure() const {
    return db_ == nullptr ? std::string("out of memory") : std::string(sqlite3_errmsg(db_));
  }

  std::string path_;
  bool create_;
  sqlite3 *db_ = nullptr;
};

}  // namespace

}  // namespace framesig::history

// The module's one export (sqlite_loader.cpp): the database, owned by the
// caller, or null with SQLite's reason.
extern "C" __attribute__((visibility("default"))) framesig::history::Database *FramesigOpenSqlite(
    const std::string &path, bool create, std::string *error) {
  // Owns the object until Open succeeds; after a failed open it deletes it, which closes the
  // handle, once error has been filled.
  std::unique_ptr<framesig::history::SqliteDatabase> db(
      new framesig::history::SqliteDatabase(path, create));
  return db->Open(error) ? db.release() : nullptr;
}

/*
 * Connects the history to the command line and to the suite. RegisterHistoryCommand() declares the
 * options and leaves the work to RunHistoryCommand(), which loads the runs, analyses them, writes
 * the requested reports and turns the findings into an exit status. CheckHistory() and
 * RecordSuiteRun() are the suite's two calls, one before a run and one after it.
 */
#include "history_command.h"

#include <memory>

#include "history_report.h"
#include "program/message.h"
#include "program/report_output.h"

namespace framesig::history {

namespace {

constexpr const char kStandardOutput[] = "-";

// An empty string means that the option was not given.
struct HistoryArgs {
  std::string database;
  std::string stream;
  std::string json;
  std::string html;
};

int Complain(const std::string &message) {
  cli::PrintError(message);
  return cli::kExitError;
}

bool WriteWhole(const std::string &path, const std::string &text, const char *what,
                std::string *error) {
  cli::ReportOutput output;
  std::string reason;
  // The conditions run in order, so Commit() is reached only once the whole text has been written.
  if (!output.Open(path, &reason) ||
      fwrite(text.data(), 1, text.size(), output.file()) != text.size() ||
      !output.Commit(&reason)) {
    *error = "cannot write the " + std::string(what) + " history " + path + ": " + reason;
    return false;
  }
  return true;
}

int RunHistoryCommand(const HistoryArgs &args) {
  // Checked before the database is opened, as two reports on one stream could not be told apart.
  if (args.json == kStandardOutput && args.html == kStandardOutput) {
    return Complain("only one report can go to standard output (--json and --html)");
  }
  std::string error;
  // Reading passes false for create, so a mistyped path is not turned into a new database.
  std::unique_ptr<Database> db = OpenDatabase(args.database, false, &error);
  std::vector<RunRecord> runs;
  if (db == nullptr || !LoadRuns(db.get(), &runs, &error)) {
    return Complain(error);
  }
  HistoryView view;
  view.database = db->Describe();
  // The view borrows runs, and its findings and record point into the same vector, so runs must
  // not change from here on.
  view.runs = &runs;
  view.findings = Analyse(runs);
  view.stream = args.stream;
  if (!args.stream.empty()) {
    view.record = RecordOf(runs, args.stream);
    if (view.record.empty()) {
      return Complain("no run of " + view.database + " holds a stream named " + args.stream);
    }
  }
  bool written = true;
  if (!args.json.empty()) {
    // WriteWhole() stands before && so that it is called whatever happened earlier; the HTML
    // report below is still tried when the JSON one fails.
    written = WriteWhole(args.json, HistoryJson(view), "JSON", &error) && written;
  }
  if (!args.html.empty()) {
    // A separate string keeps the JSON report's error; "; " joins the two only when both failed.
    std::string failure;
    written = WriteWhole(args.html, HistoryHtml(view), "HTML", &failure) && written;
    error += (error.empty() || failure.empty() ? "" : "; ") + failure;
  }
  // A report sent to standard output has it to itself; the text would corrupt the JSON or HTML.
  if (args.json != kStandardOutput && args.html != kStandardOutput) {
    const std::string text = HistoryText(view);
    fwrite(text.data(), 1, text.size(), stdout);
  }
  if (!written) {
    return Complain(error);
  }
  // Regressions alone decide the status, also with --stream, where the text does not list them.
  // Flaky streams and fixes do not fail the command.
  return view.findings.regressions.empty() ? cli::kExitPassed : cli::kExitFailed;
}

}  // namespace

void RegisterHistoryCommand(cli::CommandLine *cli) {
  // The options are bound to these fields and the lambdas run after this function has returned, so
  // their shared copies of the pointer keep the fields alive.
  auto args = std::make_shared<HistoryArgs>();
  cli::CommandDefinition definition;
  definition.name = "history";
  definition.usage = "history [OPTIONS] DB";
  definition.summary = "show the regressions, fixes and flaky streams of a results history";
  definition.description =
      "Reads the runs that framesig suite --history DB recorded (DB: a SQLite file or a "
      "postgresql:// URL) and shows the streams that regressed (they fail now and passed in an "
      "earlier run of the same suite and target, with the last good and the first bad run), "
      "those that were fixed, the flaky ones (results that changed twice or more) and every "
      "run's passed streams; with --stream, that stream's record over time.";
  definition.unit = cli::HelpUnit::kHistory;
  definition.check = [args](const CLI::App &, std::string *error) {
    if (args->database.empty()) {
      *error = "history needs a DB (a SQLite file or a postgresql:// URL)";
      return false;
    }
    return true;
  };
  definition.run = [args]() { return RunHistoryCommand(*args); };
  CLI::App *history = cli->Add(definition);
  history
      ->add_option("database", args->database, "the history: a SQLite file or a postgresql:// URL")
      ->type_name("DB");
  history->add_option("--stream", args->stream, "the record of the stream NAME over time")
      ->type_name("NAME");
  history
      ->add_option("--json", args->json,
                   "write the findings as JSON to FILE ('-': standard output)")
      ->type_name("FILE");
  history
      ->add_option("--html", args->html,
                   "write a self-contained HTML page with a plot of the passed streams per run "
                   "to FILE ('-': standard output)")
      ->type_name("FILE");
}

bool CheckHistory(const std::string &where, std::string *error) {
  std::string ignored;
  // A database that does not open counts as accepted, and its reason is dropped; only
  // CheckSchema() can refuse.
  std::unique_ptr<Database> db = OpenDatabase(where, false, &ignored);
  return db == nullptr || CheckSchema(db.get(), error);
}

bool RecordSuiteRun(const std::string &where, const RunRecord &run, std::string *error) {
  // Unlike the two calls above, this one may create the SQLite file.
  std::unique_ptr<Database> db = OpenDatabase(where, true, error);
  return db != nullptr && RecordRun(db.get(), run, error);
}

}  // namespace framesig::history

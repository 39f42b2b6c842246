/*
 * Turns command-line options into a suite run or a merge of suite reports, and the outcome into an
 * exit status. Registration binds the options to a shared argument struct and gives the command
 * line callbacks that check the values and run the command. A suite run refuses bad options and
 * paths before it starts the streams, then writes pages, reports and history in that order. A page
 * or report that cannot be written does not keep the run out of the history, but the command still
 * ends with the error status. A merge reads its inputs, writes the merged reports and judges their
 * summed totals.
 */
#include "suite_command.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "frames_from.h"
#include "history_command.h"
#include "history_entry.h"
#include "manifest.h"
#include "merge.h"
#include "program/command_line.h"
#include "program/interrupt.h"
#include "program/message.h"
#include "record_plan.h"
#include "report_formats.h"
#include "runner.h"
#include "shard.h"
#include "stream_pages.h"

namespace framesig::suite {

namespace {

constexpr double kDefaultTimeoutSeconds = 300;
// Runs of one stream under --repeat, at most.
constexpr int64_t kMaxRepeat = 100;
constexpr const char kStandardOutput[] = "-";

// The numbers are signed so that a negative value arrives as typed and can be refused; an unsigned
// field could not tell it from a large count. Where 0 stands for "not given", CheckSuiteArgs asks
// CLI11 whether the option was present, so an explicit 0 is still an error.
struct SuiteArgs {
  std::string manifest;
  int64_t jobs = 0;  // 0: the cores
  double timeout = kDefaultTimeoutSeconds;
  std::vector<std::string> filters;
  bool record = false;
  bool force = false;
  int64_t failThreshold = 0;
  std::string shard;
  int64_t shards = 0;  // 0: not given
  bool quiet = false;
  std::string remote;
  std::string sshConfig;
  int64_t retries = 0;
  int64_t repeat = 1;
  bool lava = false;
  std::string pages;
  std::string history;
  std::string vectorsDir;
  std::string decoder;
  std::string framesFrom;
  std::string dumpDir;
  int64_t dumpLimit = 0;  // 0: not given
  ReportOptions reports;
};

// sysconf returns -1 when it cannot tell the number; the run then gets one job, never zero.
size_t Cores() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<size_t>(cores) : 1;
}

// Returns the error status so that a caller can print and leave in one statement.
int Complain(const std::string &message) {
  cli::PrintError(message);
  return cli::kExitError;
}

// The index ties each path to its format, so options.paths must have been sized by
// AddReportOptions; a shorter vector would be read past its end. Requests come out in the order of
// ReportFormats(), not in that of the command line.
std::vector<ReportRequest> Requests(const ReportOptions &options) {
  std::vector<ReportRequest> requests;
  for (size_t f = 0; f < ReportFormats().size(); ++f) {
    if (!options.paths[f].empty()) {
      requests.push_back({&ReportFormats()[f], options.paths[f]});
    }
  }
  return requests;
}

bool CheckThreshold(int64_t threshold, std::string *error) {
  if (threshold < 0) {
    *error = "--fail-threshold takes a number of streams, 0 or more";
    return false;
  }
  return true;
}

// The values CLI11 takes as numbers but the suite cannot run with.
bool CheckSuiteArgs(const CLI::App &app, const SuiteArgs &args, std::string *error) {
  // The first rule broken gives the message. The timeout is tested as "not above 0" rather than "0
  // or less" so that NaN, which compares false with everything, is refused too. For --dump-limit a
  // missing folder is named before a bad number: --dump-limit 0 without --dump-failed complains
  // about the folder.
  if (args.manifest.empty()) {
    *error = "suite needs a MANIFEST";
  } else if (app.count("--jobs") != 0 && args.jobs < 1) {
    *error = "--jobs takes a number of streams, 1 or more";
  } else if (!(args.timeout > 0)) {
    *error = "--timeout takes a number of seconds above 0";
  } else if (app.count("--shards") != 0 && args.shards < 1) {
    *error = "--shards takes a number of shards, 1 or more";
  } else if (args.retries < 0) {
    *error = "--retries takes a number of runs, 0 or more";
  } else if (args.repeat < 1 || args.repeat > kMaxRepeat) {
    *error = "--repeat takes a number of runs from 1 to " + std::to_string(kMaxRepeat);
  } else if (app.count("--dump-limit") != 0 && (args.dumpLimit < 1 || args.dumpDir.empty())) {
    *error = args.dumpDir.empty() ? "--dump-limit goes with --dump-failed DIR"
                                  : "--dump-limit takes a number of frames, 1 or more";
  } else {
    return CheckThreshold(args.failThreshold, error);
  }
  return false;
}

// Does the checks that need more than the option values, such as the manifest, then the run
// itself. The casts to unsigned types rely on CheckSuiteArgs having refused negative numbers: an
// unchecked -1 would become a huge count.
int RunSuiteCommand(const SuiteArgs &args, const CommandEntry &entry) {
  if (args.force && !args.record) {
    return Complain("--force goes with --record: it lets a record replace existing references");
  }
  RunSettings settings;
  std::string error;
  if (!ChooseShard(args.shard, static_cast<uint64_t>(args.shards), &settings.shard, &error)) {
    return Complain(error);
  }
  // LAVA lines are one more request, added by a flag instead of a path, and from here on are
  // treated like any report on standard output.
  std::vector<ReportRequest> requests = Requests(args.reports);
  if (args.lava) {
    requests.push_back({&LavaFormat(), kStandardOutput});
  }
  Manifest manifest;
  // The report paths are checked first, and a bad one ends the command before the manifest is
  // loaded.
  if (!CheckReportPaths({args.manifest}, requests, &error) ||
      !LoadManifest(args.manifest, &manifest, &error,
                    ManifestOptions{args.vectorsDir, args.decoder})) {
    return Complain(error);
  }
  // Only the loaded manifest tells whether it is a fluster file, so this cannot be checked along
  // with the plain option values.
  if (!args.decoder.empty() && !manifest.fluster) {
    return Complain("--decoder is for fluster test-suite files; a manifest names its decoders");
  }
  // A copy, because AddCommandDecoder takes the name by pointer and args is const. The settings
  // below take the copy as that call leaves it, so they must be filled afterwards.
  std::string framesFrom = args.framesFrom;
  if (!framesFrom.empty() && !AddCommandDecoder(&manifest, "--frames-from", &framesFrom, &error)) {
    return Complain(error);
  }
  if (args.record && manifest.fluster && !MakeReferenceFolders(manifest, &error)) {
    return Complain(error);
  }
  // 0 can only mean that --jobs was left out, since CheckSuiteArgs refuses an explicit 0.
  settings.jobs = args.jobs != 0 ? static_cast<size_t>(args.jobs) : Cores();
  settings.defaultTimeout = args.timeout;
  settings.record = args.record;
  settings.force = args.force;
  // A report on standard output has it to itself.
  settings.quiet = args.quiet;
  // A single request for standard output is enough to silence the stream lines. With --lava that
  // is always so, even without --quiet.
  for (const ReportRequest &request : requests) {
    settings.quiet = settings.quiet || request.path == kStandardOutput;
  }
  settings.filters = args.filters;
  settings.entry = entry;
  // The command line wins over the manifest; when neither names a target, this stays empty and the
  // decoders run here.
  settings.remote = args.remote.empty() ? manifest.remote : args.remote;
  settings.sshConfig = args.sshConfig;
  settings.retries = static_cast<size_t>(args.retries);
  settings.repeat = static_cast<size_t>(args.repeat);
  settings.framesFrom = framesFrom;
  settings.dumpDir = args.dumpDir;
  settings.dumpLimit = static_cast<uint64_t>(args.dumpLimit);
  // A folder that is already there is reused. mkdir makes only the last part of the path, so the
  // parent of DIR must exist.
  if (!args.dumpDir.empty() && mkdir(args.dumpDir.c_str(), 0777) != 0 && errno != EEXIST) {
    return Complain("cannot make the folder " + args.dumpDir +
                    " for --dump-failed: " + strerror(errno));
  }
  // Tested after settings.remote is settled, because a target named only in the manifest justifies
  // --ssh-config as well.
  if (!args.sshConfig.empty() && settings.remote.empty()) {
    return Complain(
        "--ssh-config goes with a remote target (--remote or the manifest's \"remote\")");
  }
  // Done before the streams run, so that a history that cannot be used is reported at once and not
  // after a long run.
  if (!args.history.empty() && !history::CheckHistory(args.history, &error)) {
    return Complain(error);
  }
  // A filter that matches nothing is an error for a whole run, but a shard may rightly end up
  // empty: one matching stream split over four shards leaves three of them without any.
  if (!args.filters.empty() && SelectStreams(manifest, settings).empty() &&
      !settings.shard.active) {
    return Complain("no stream of " + args.manifest + " matches --filter");
  }
  // Every shard of a run checks the recordings of them all, so that all
  // refuse alike.
  RunSettings everyShard = settings;
  everyShard.shard = Shard();
  if (args.record &&
      !CheckRecordings(manifest, SelectStreams(manifest, everyShard), args.force, &error)) {
    return Complain(error);
  }
  SuiteReport report;
  // --frames-from alone: each stream checked by its whole MD5 is first
  // decoded by the trusted decoder into per-frame references of this run,
  // so that a stream that fails says which frames and why.
  FramesFromRun trusted;
  // Changes the manifest that RunSuite reads next, so it has to come first. With --record this
  // step is skipped, and the trusted decoder reaches the run through settings.framesFrom alone.
  if (!args.framesFrom.empty() && !args.record && !trusted.Record(&manifest, settings, &error)) {
    return Complain(error);
  }
  if (!RunSuite(manifest, settings, &report, &error)) {
    return Complain(error);
  }
  // The pages first: the reports name them.
  std::string pagesError;
  // A failure here is kept apart in pagesError, so that error stays free for the reports, which
  // are written all the same.
  if (!args.pages.empty() && !WriteStreamPages(args.pages, &report, &pagesError)) {
    cli::PrintError(pagesError);
  }
  // WriteReports stands on the left of the && so that it runs even when a page failed; swapped, a
  // page error would suppress every report.
  const bool reportsWritten = WriteReports({report}, requests, &error) && pagesError.empty();
  if (!reportsWritten) {
    error = error.empty() ? pagesError : error;
  }
  // After the reports, which the run's results reach whatever the history
  // does.
  std::string historyError;
  // The entry is recorded even when pages or reports failed. A history error is appended to an
  // earlier one with "; ", so that neither hides the other.
  if (!args.history.empty() &&
      !history::RecordSuiteRun(args.history, HistoryEntry(report, manifest), &historyError)) {
    error += (error.empty() ? "" : "; ") + ("the run is not in the history: " + historyError);
  }
  // Comes before the results are judged: a run whose streams all pass still ends with the error
  // status when one of its outputs is missing.
  if (!error.empty()) {
    return Complain(error);
  }
  const Totals totals = report.Count();
  // Complain serves only to print here; the exit status comes from the signal. With 10 streams of
  // which 4 are not run, the message speaks of 6 that finished and 4 others.
  if (report.interrupted) {
    Complain("interrupted by " + std::string(cli::SignalName(report.signal)) +
             ": the reports hold the " + std::to_string(totals.streams - totals.notRun) +
             " streams that finished and list the " + std::to_string(totals.notRun) +
             " others as not run");
    return cli::InterruptedExitStatus(report.signal);
  }
  return totals.Passes(static_cast<uint64_t>(args.failThreshold)) ? cli::kExitPassed
                                                                  : cli::kExitFailed;
}

struct MergeArgs {
  std::vector<std::string> reports;
  MergeSettings settings;
  int64_t failThreshold = 0;
  ReportOptions outputs;
};

// Nothing is written until every input has been read and merged, so one unreadable report ends the
// command without a partial result.
int RunMergeCommand(const MergeArgs &args) {
  std::vector<MergeInput> inputs(args.reports.size());
  std::string error;
  if (!CheckReportPaths(args.reports, Requests(args.outputs), &error)) {
    return Complain(error);
  }
  for (size_t i = 0; i < args.reports.size(); ++i) {
    inputs[i].path = args.reports[i];
    if (!ReadSuiteReport(args.reports[i], &inputs[i].report, &error)) {
      return Complain(error);
    }
  }
  std::vector<SuiteReport> merged;
  std::vector<std::string> warnings;
  if (!MergeReports(inputs, args.settings, &merged, &warnings, &error)) {
    return Complain(error);
  }
  // Warnings are printed but leave the exit status alone.
  for (const std::string &warning : warnings) {
    cli::PrintError(warning);
  }
  if (!WriteReports(merged, Requests(args.outputs), &error)) {
    return Complain(error);
  }
  // MergeReports may return several reports. Their totals are summed before they are judged, so
  // two reports with one failed stream each count as two failures against --fail-threshold.
  Totals totals;
  bool interrupted = false;
  for (const SuiteReport &report : merged) {
    totals.Add(report.Count());
    interrupted = interrupted || report.interrupted;
  }
  // The merged reports are already written at this point; only the exit status tells that the run
  // is incomplete. It is the plain error status and not that of a signal, which the JSON reports
  // do not hold.
  if (interrupted) {
    return Complain("an interrupted run is among the reports: its unfinished streams are not run");
  }
  return totals.Passes(static_cast<uint64_t>(args.failThreshold)) ? cli::kExitPassed
                                                                  : cli::kExitFailed;
}

}  // namespace

// Adds one option per report format, each writing to the path at the format's own index, which is
// how Requests finds it again.
void AddReportOptions(CLI::App *command, ReportOptions *options) {
  // Sized before the loop because CLI11 keeps a reference to each element and writes to it during
  // parsing. Growing or reassigning the vector after registration would leave those references
  // dangling.
  options->paths.assign(ReportFormats().size(), std::string());
  for (size_t f = 0; f < ReportFormats().size(); ++f) {
    const ReportFormat &format = ReportFormats()[f];
    command
        ->add_option(std::string("--") + format.option, options->paths[f],
                     std::string("write ") + format.help + " to FILE ('-': standard output)")
        ->type_name("FILE")
        ->group("Reports (a line per stream and a summary on standard output)");
  }
}

// Only describes the command; the values arrive later, when the command line is parsed. An option
// added here that has limits of its own needs its rule in CheckSuiteArgs too.
void RegisterSuiteCommand(cli::CommandLine *cli, CommandEntry entry) {
  // Shared because the options and both callbacks use the struct after this function has returned.
  // The callbacks hold it by value and so keep it alive; a local struct would be gone by the time
  // of parsing.
  auto args = std::make_shared<SuiteArgs>();
  cli::CommandDefinition definition;
  definition.name = "suite";
  definition.usage = "suite [OPTIONS] MANIFEST";
  definition.summary = "run a suite's streams through their decoders and check each";
  definition.description =
      "Runs every stream of the suite manifest MANIFEST (JSON) through its decoder and checks "
      "the decoder's frames against the stream's reference, as framesig check does, several "
      "streams at a time; with --record it records the references that are missing instead. "
      "A line per finished stream and a summary go to standard output.";
  definition.unit = cli::HelpUnit::kStream;
  definition.check = [args](const CLI::App &app, std::string *error) {
    return CheckSuiteArgs(app, *args, error);
  };
  definition.run = [args, entry]() { return RunSuiteCommand(*args, entry); };
  CLI::App *suite = cli->Add(definition);
  suite->add_option("manifest", args->manifest, "the suite manifest (JSON)")->type_name("MANIFEST");
  suite->add_option("-j,--jobs", args->jobs, "streams run at a time (default: the cores)")
      ->type_name("N");
  suite
      ->add_option("--timeout", args->timeout,
                   "seconds a stream may take when the manifest gives it no timeout")
      ->type_name("SECONDS")
      ->capture_default_str();
  // Each --filter takes exactly one GLOB, so in "--filter a* suite.json" the second word is still
  // the manifest. TakeAll gathers the values when the option is repeated.
  suite
      ->add_option("--filter", args->filters,
                   "run only the streams whose name matches GLOB (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("GLOB");
  // With the override disabled, CLI11 refuses a value on the flag, such as --record=false.
  suite->add_flag("--record", args->record, "record the references that are missing")
      ->disable_flag_override();
  suite->add_flag("--force", args->force, "with --record: record every reference again")
      ->disable_flag_override();
  suite
      ->add_option("--fail-threshold", args->failThreshold,
                   "exit 1 only when more than N streams fail")
      ->type_name("N");
  suite
      ->add_option("--shard", args->shard,
                   "run the K-th of N shards of the streams (N up to " +
                       std::to_string(kMaxShardTotal) + ")")
      ->type_name("K/N");
  suite
      ->add_option("--shards", args->shards,
                   "N shards; this one is JOB_COMPLETION_INDEX (Kubernetes Indexed Jobs)")
      ->type_name("N");
  suite->add_flag("-q,--quiet", args->quiet, "no line per finished stream, only the summary")
      ->disable_flag_override();
  suite
      ->add_option("--remote", args->remote,
                   "run the decoders on a board: HOST or ssh:HOST (OpenSSH, batch mode, your own "
                   "keys), adb:SERIAL (Android); overrides the manifest's \"remote\"")
      ->type_name("TARGET")
      ->group("Remote boards");
  suite->add_option("--ssh-config", args->sshConfig, "with an ssh target: ssh -F FILE")
      ->type_name("FILE")
      ->group("Remote boards");
  suite
      ->add_option("--dump-failed", args->dumpDir,
                   "write each stream's first failing frames into DIR/STREAM, as check "
                   "--dump-failed does")
      ->type_name("DIR");
  suite->add_option("--dump-limit", args->dumpLimit, "at most N frames a stream (default 8)")
      ->type_name("N");
  suite
      ->add_option("--repeat", args->repeat,
                   "decode every stream N times: a frame whose signature changes between the "
                   "runs is nondeterministic, and its stream flaky (not failed), with the frames "
                   "listed; the first run's result stands otherwise")
      ->type_name("N");
  suite
      ->add_option("--retries", args->retries,
                   "run a stream up to N more times when its connection to the board is lost "
                   "(not when its check fails)")
      ->type_name("N")
      ->group("Remote boards");
  suite
      ->add_option("--vectors-dir", args->vectorsDir,
                   "a fluster suite's vectors are in DIR (fluster's resources folder, or a "
                   "folder of the vectors); framesig downloads nothing")
      ->type_name("DIR");
  suite
      ->add_option("--decoder", args->decoder,
                   "the decoder of a fluster suite's vectors: a built-in (ffmpeg, gstreamer; "
                   "default ffmpeg) or a command template, as a manifest's")
      ->type_name("NAME");
  suite
      ->add_option("--frames-from", args->framesFrom,
                   "streams checked by their whole MD5 are decoded by the trusted decoder NAME "
                   "(or command template) too, and each frame is checked against its frames, "
                   "for the causes; with --record, it records the per-frame references once")
      ->type_name("NAME");
  suite
      ->add_flag("--lava", args->lava,
                 "a LAVA test case line per stream on standard output (lava-test-case NAME "
                 "--result pass|fail|skip|unknown --measurement FRAMES --units frames)")
      ->disable_flag_override()
      ->group("Labs, CI and the results history");
  suite
      ->add_option("--pages", args->pages,
                   "write each stream's HTML page to DIR/NAME.html; the JUnit report attaches "
                   "it to the stream's test case ([[ATTACHMENT|path]])")
      ->type_name("DIR")
      ->group("Labs, CI and the results history");
  suite
      ->add_option("--history", args->history,
                   "record the run in the results history DB: a SQLite file (made when missing) "
                   "or a postgresql:// URL; framesig history DB reads it")
      ->type_name("DB")
      ->group("Labs, CI and the results history");
  AddReportOptions(suite, &args->reports);
}

// Adds two levels: the report command, which has no callbacks of its own, and merge below it.
void RegisterReportCommand(cli::CommandLine *cli) {
  cli::CommandDefinition group;
  group.name = "report";
  group.usage = "report merge [OPTIONS] REPORT...";
  group.summary = "merge the suite reports of shards into one";
  group.description = "Works on suite reports; its one command is merge.";
  group.unit = cli::HelpUnit::kStream;
  // The returned app is kept because merge has to be added under it and not at the top level.
  CLI::App *report = cli->Add(group);
  // Held by the callbacks for the same reason as the suite's arguments: parsing writes to it after
  // this function has ended.
  auto args = std::make_shared<MergeArgs>();
  cli::CommandDefinition definition;
  definition.name = "merge";
  definition.usage = "report merge [OPTIONS] REPORT...";
  definition.summary = "merge the suite reports of shards into one";
  definition.description =
      "Merges the JSON reports (suite --json) of the shards of one suite run, or of runs "
      "of parts of one manifest, into one report of the whole manifest, in any of the "
      "formats of the suite's reports; its exit status is the merged run's.";
  definition.unit = cli::HelpUnit::kStream;
  // The count of reports is checked here, so RunMergeCommand can take it that there is at least
  // one.
  definition.check = [args](const CLI::App &, std::string *error) {
    if (args->reports.empty()) {
      *error = "report merge needs the REPORT files to merge";
      return false;
    }
    return CheckThreshold(args->failThreshold, error);
  };
  definition.run = [args]() { return RunMergeCommand(*args); };
  CLI::App *merge = cli->Add(definition, report);
  merge->add_option("reports", args->reports, "suite report JSON files (suite --json)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("REPORT...");
  merge
      ->add_option("--manifest", args->settings.manifest,
                   "take the streams and their order from FILE (default: the manifest the "
                   "reports name)")
      ->type_name("FILE");
  merge
      ->add_flag("--allow-partial", args->settings.allowPartial,
                 "merge runs made with --filter or missing streams of the manifest; those "
                 "streams are listed as not run, and the merge does not pass")
      ->disable_flag_override();
  merge
      ->add_option("--fail-threshold", args->failThreshold,
                   "exit 1 only when more than N streams fail")
      ->type_name("N");
  AddReportOptions(merge, &args->outputs);
}

}  // namespace framesig::suite

// DirSeed: creates a project folder with its twelve sub-folders and copies the
// base data files beside the executable into it.
//
//   DirSeed -path <parent folder> -name <project name> [-nopause] [-uselogs] [-delete]

#include <string>

#include "apps/dirseed/DirSeed.h"
#include "core/ErrorManager.h"
#include "frame/BasePath.h"
#include "frame/ProgramFrame.h"

namespace {

constexpr ProgramTexts DirSeedTexts{
    .Name = "DirSeed",
    .MinimumWordCount = 3,
    .WordCountMessage = "Incorrect number of command line arguments - we expect at least three!",
    .KeyPrompt = "Press any key to quit",
    .FinalLineEnd = ProgramTexts::LineEndAtEnd::None,
};

}  // namespace

int main(int argc, char* argv[]) {
  ProgramFrame frame(DirSeedTexts);
  using Need = CommandLineOptions::Need;
  std::string parentFolder;
  std::string projectName;
  CommandLineOptions options;
  options.Path(parentFolder, Need::ANonEmptyWord)
      .Value("-name", projectName, "'-name' set - '%s'.", Need::ANonEmptyWord,
             "No project name set!")
      .Flag("-delete", DeleteExisting,
            "'-delete' set - existing project files will be removed if found.");
  if (!frame.ReadCommandLine(options, argc, argv)) return frame.Finish(false);

  const bool succeeded = RunChain({
      CreateBasePath,
      [&] { return CreateProjectPath(parentFolder, projectName); },
      When(frame.UseLogs, OpenLogFile),
      [&] {
        frame.Info("Creating project directories...");
        return AddDirectoryStructure();
      },
      [&] {
        frame.Info("Copying required base files...");
        return CopyRequiredFiles();
      },
      FlushProjectFolder,
      // A sub-folder path taken by something else was named when it was met; the run fails
      // here, once what could be made was made and flushed.
      CheckDirectoryStructure,
  });
  if (succeeded)
    frame.Final("PROCESSING COMPLETE: Elapsed time: %.5fms", frame.ElapsedMilliseconds());
  return frame.Finish(succeeded);
}

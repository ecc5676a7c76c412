// OutShape: flow and speed tables, static ADMS source files, hourly ADMS
// emission tables, and link, node and bounds shapefiles of a project.
//
//   OutShape -path <project folder> [-speedflow] [-ADMS] [-dumplinks] [-dumpnodes]
//            [-dumpbounds] [-connectors] [-aspolys] [-useshps] [-uselogs] [-nopause]

#include <string>

#include "apps/outshape/OutShapeGlobals.h"
#include "apps/outshape/OutShapeSteps.h"
#include "core/ErrorManager.h"
#include "frame/BasePath.h"
#include "frame/ProgramFrame.h"
#include "loading/InputTableSteps.h"

namespace {

// Program name and the messages the frame uses for a short command line and for the application
// path.
constexpr ProgramTexts OutShapeTexts{
    .Name = "OutShape",
    .WordCountMessage = "Incorrect number of command line arguments - we need at least two!",
    .ApplicationPathFormat = "Application path : '%s'.",
};

}  // namespace

int main(int argc, char* argv[]) {
  ProgramFrame frame(OutShapeTexts);
  CommandLineOptions options;
  // Each Flag sets its global when the word is present on the command line and logs the given
  // message.
  options.Path(ProjectPath, CommandLineOptions::Need::ANonEmptyWord)
      .Flag("-dumplinks", DumpLinksRequested, "'-dumplinks' set - outputting links to shapefile.")
      .Flag("-dumpnodes", DumpNodesRequested, "'-dumpnodes' set - outputting nodes to shapefile.")
      .Flag("-dumpbounds", DumpBoundsRequested,
            "'-dumpbounds' set - outputing ADMS boundaries to shapefile.")
      .Flag(
          "-connectors", IncludeConnectors,
          "'-connectors' set - outputting centroids and centroid connectors alongside links or nodes.",
          false)
      .Shapefiles()
      .Flag("-aspolys", LinksAsPolygons, "'-aspolys' set - also outputting link polygons.")
      .Flag("-speedflow", SpeedFlowRequested, "'-speedflow' set - processing traffic data.")
      .Flag("-ADMS", ADMSRequested, "'-ADMS set - processing pollution data.");
  // Every flag is read before the chain below is built, so the When conditions see the final
  // values.
  if (!frame.ReadCommandLine(options, argc, argv)) return frame.Finish(false);
  // The bounds shapefile is written beside the ADMS boundaries files, and only with them.
  if (DumpBoundsRequested && !ADMSRequested)
    frame.Warning("'-dumpbounds' ignored without '-ADMS'!");
  // The timer starts after the command line is read, so the final elapsed time covers the
  // processing chain.
  frame.StartTimer();

  // Steps run in the listed order, and a When step is part of the chain only when its condition
  // holds. Output directories are created before any loading, the dumps and the static ADMS files
  // need the loaded links, the pollutant and traffic input folders are checked before the ADMS and
  // traffic processing, and the table files are committed only after both processing steps.
  const bool succeeded = RunChain({
      CreateBasePath,
      When(frame.UseLogs, OpenLogFile),
      When(ADMSRequested, CreateOutputDirectories),
      When(SpeedFlowRequested, CreateOutputTrafficDirectories),
      LoadAndCheckSimulationSettings,
      When(ADMSRequested, LoadAndCheckADMSSettings),
      When(ADMSRequested, LoadAndCheckADMSPollutantUnitManager),
      LoadAndCheckVehicles,
      LoadAndCheckFleets,
      LoadAndCheckSpeedFlowCurves,
      LoadAndCheckNodes,
      LoadAndCheckLinks,
      When(DumpLinksRequested, [] { return DumpLinks(1.0, false); }),
      When(DumpLinksRequested && LinksAsPolygons, [] { return DumpLinks(1.0, true); }),
      When(DumpNodesRequested, DumpNodes),
      When(ADMSRequested, ProcessStaticADMSFiles),
      When(ADMSRequested, [] { return CreateAndCheckInputPollutantDirectories(false); }),
      When(ADMSRequested, [] { return CreateAndCheckInputPollutantDirectories(true); }),
      When(SpeedFlowRequested, [] { return CreateAndCheckInputTrafficDirectories(false); }),
      When(SpeedFlowRequested, [] { return CreateAndCheckInputTrafficDirectories(true); }),
      When(ADMSRequested, DoADMSProcessing),
      When(SpeedFlowRequested, DoTrafficProcessing),
      CommitTableFiles,
      FlushProjectFolder,
  });
  // The overall completion line is written only when every step succeeded.
  if (succeeded)
    frame.Final("OVERALL PROCESSING COMPLETE: Elapsed time: %.5fms.", frame.ElapsedMilliseconds());
  // The result of Finish becomes the exit status of the program.
  return frame.Finish(succeeded);
}

/*
 * Writes the static ADMS files of both scenario folders. BuildLists fills the shared
 * ADMSExportLists, and every pass walks those lists, so ProcessStaticADMSFiles builds them first.
 * Each pass creates one writer and hands it to RunPass, which loops scenario, fleet, pollutant and
 * year, points the writer at the matching folder and file name, and writes. Two hooks adapt a
 * pass: one before each pollutant's years, used by EIT to set the ADMS pollutant name, and one
 * after each write, used by BDS for the bounds shapefile. The first failure ends the pass and the
 * chain of passes.
 */
#include "apps/outshape/StaticADMSExport.h"

#include <utility>

#include "apps/outshape/ADMSSourceFileWriter.h"
#include "apps/outshape/BDSFileWriter.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "frame/LoadingStep.h"

// Stops at the first bad name, so only that one is reported; an empty list passes.
bool CheckOutputFleetNames(const std::vector<std::string>& fleets, const char* method) {
  const StepLog log(method);
  for (const std::string& fleet : fleets) {
    if (StringNaturalCompare(fleet, AllString) == 0) {
      log.Error(
          "Fleet '%s' has the name of the all-fleet tables and cannot have tables of its own!",
          fleet.c_str());
      return false;
    }
    if (!IsPlainOutputName(fleet)) {
      log.Error("Fleet name '%s' is not a plain folder name!", fleet.c_str());
      return false;
    }
  }
  return true;
}

StaticADMSExport::StaticADMSExport(const Network& network, const ADMSSettings& settings,
                                   ADMSExportLists& lists, std::string baseFolder,
                                   std::string siteFolder, bool dumpBounds)
    : m_network(network),
      m_settings(settings),
      m_lists(lists),
      m_baseFolder(std::move(baseFolder)),
      m_siteFolder(std::move(siteFolder)),
      m_dumpBounds(dumpBounds) {}

bool StaticADMSExport::BuildLists() {
  // Clearing first keeps a repeated call from appending to earlier lists.
  m_lists.Fleets.clear();
  m_lists.Pollutants.clear();
  m_lists.Years.clear();
  // Without Use_Vehicles the list is only "All"; with it, a network without fleets is a failure.
  if (m_settings.Use_Vehicles) {
    m_network.Fleets.GetKeys(m_lists.Fleets);
    if (m_lists.Fleets.empty() || !CheckOutputFleetNames(m_lists.Fleets, "ProcessStaticADMSFiles"))
      return false;
  }
  // "All" always comes last, after the checked fleet names.
  m_lists.Fleets.push_back(AllString);
  for (const auto& entry : m_settings.PollutantToADMS) m_lists.Pollutants.push_back(entry.first);
  // The pollutants are the keys of PollutantToADMS, so an empty map fails here.
  if (m_lists.Pollutants.empty()) return false;
  const TimeWindow& window = m_settings.Period.Window;
  // An invalid window leaves Years empty and fails below; a window from 2025 to 2027 gives "2025",
  // "2026" and "2027".
  if (window.IsValid()) {
    const std::int32_t lastYear = window.GetDateTimeParts(window.End).Year;
    for (std::int32_t year = window.GetDateTimeParts(window.Start).Year; year <= lastYear; ++year) {
      m_lists.Years.push_back(FormatString("%d", year));
    }
  }
  if (m_lists.Years.empty()) return false;
  // For example 3 fleets (with "All"), 2 pollutants and 3 years give 18 files of each type per
  // scenario.
  m_lists.FileTotal = static_cast<std::int32_t>(m_lists.Fleets.size() * m_lists.Pollutants.size() *
                                                m_lists.Years.size());
  return true;
}

bool StaticADMSExport::ProcessStaticADMSFiles() {
  if (!BuildLists()) {
    // The lists stay as far as they were filled before the failing step.
    StepLog("ProcessStaticADMSFiles").Error("Failed to initialise ADMS arrays!");
    return false;
  }
  // The && chain stops at the first pass that fails, so later file types are not written.
  return ProcessEITFile() && ProcessGPTFile() && ProcessSPTFile() && ProcessTFTFile() &&
         ProcessVGTFile() && ProcessBDSFile();
}

template <class Writer, class BeforeYears, class AfterWrite>
bool StaticADMSExport::RunPass(const char* method, const char* extension, Writer& writer,
                               BeforeYears&& beforeYears, AfterWrite&& afterWrite,
                               bool withShapefiles) {
  const StepLog log(method);
  // The writer's own messages (the file that failed) go out as they come.
  const LentMessageHandler lent(writer);
  bool ok = true;
  // The base folder comes before the site folder; a failure in the base folder skips the site
  // folder, and the count restarts for each scenario.
  for (const std::string* scenario : {&m_baseFolder, &m_siteFolder}) {
    if (!ok) break;
    std::int32_t count = 0;
    for (const std::string& fleet : m_lists.Fleets) {
      for (const std::string& pollutant : m_lists.Pollutants) {
        if (!ok) break;
        // The hook runs once per pollutant before its years; when it fails, no year of that
        // pollutant is written and the loops end.
        ok = beforeYears(pollutant);
        for (const std::string& year : m_lists.Years) {
          if (!ok) break;
          // For example base folder "base", pollutant "NO2", fleet "Car" and year "2025" give
          // base/NO2/Car/2025/.
          const std::string folder = *scenario + PathSeparator + pollutant + PathSeparator + fleet +
                                     PathSeparator + year + PathSeparator;
          std::string reason;
          ok = writer.SetOutputDirectory(folder, &reason);
          if (!ok) {
            // The writer's reason is added only when it gave one.
            const std::string because = reason.empty() ? std::string() : " - " + reason;
            log.Error("Failed to create output directory '%s'%s", folder.c_str(), because.c_str());
            break;
          }
          writer.SetFileName(fleet + "_" + pollutant + "_" + year);
          ok = writer.Write();
          // The count covers successful writes, including one whose after-write hook then fails.
          if (ok) ++count;
          if (ok) ok = afterWrite(log, folder);
        }
      }
      if (!ok) break;
    }
    // On failure the count is shown against FileTotal, for example [7/18].
    if (ok) {
      log.Info("Written %d '%s' files to '%s'.", count, extension, scenario->c_str());
      // One shapefile goes with each counted file, so the same count is reported for them.
      if (withShapefiles)
        log.Info("Written %d '%s' files to '%s'.", count, ShpExtension, scenario->c_str());
    } else if (withShapefiles) {
      log.Error("Failed to write '%s' or '%s' files to '%s' [%d/%d]!", extension, ShpExtension,
                scenario->c_str(), count, m_lists.FileTotal);
    } else {
      log.Error("Failed to write '%s' files to '%s' [%d/%d]!", extension, scenario->c_str(), count,
                m_lists.FileTotal);
    }
  }
  return ok;
}

namespace {

// Hooks for passes that need no step before a pollutant's years or after a write.
constexpr auto NothingBefore = [](const std::string&) { return true; };
constexpr auto NothingAfter = [](const StepLog&, const std::string&) { return true; };

}  // namespace

bool StaticADMSExport::ProcessEITFile() {
  EITFileWriter writer(m_network, m_settings);
  // A pollutant without an ADMS name, or a name the writer refuses, fails the pass.
  const auto setPollutant = [this, &writer](const std::string& pollutant) {
    const auto mapped = m_settings.PollutantToADMS.find(pollutant);
    return mapped != m_settings.PollutantToADMS.end() &&
           writer.SetADMSPollutantName(mapped->second);
  };
  return RunPass("ProcessEITFile", EitExtension, writer, setPollutant, NothingAfter, false);
}

bool StaticADMSExport::ProcessGPTFile() {
  GPTFileWriter writer(m_network, m_settings);
  return RunPass("ProcessGPTFile", GptExtension, writer, NothingBefore, NothingAfter, false);
}

bool StaticADMSExport::ProcessSPTFile() {
  SPTFileWriter writer(m_network, m_settings);
  return RunPass("ProcessSPTFile", SptExtension, writer, NothingBefore, NothingAfter, false);
}

bool StaticADMSExport::ProcessTFTFile() {
  TFTFileWriter writer(m_network, m_settings);
  return RunPass("ProcessTFTFile", TftExtension, writer, NothingBefore, NothingAfter, false);
}

bool StaticADMSExport::ProcessVGTFile() {
  VGTFileWriter writer(m_network, m_settings);
  return RunPass("ProcessVGTFile", VgtExtension, writer, NothingBefore, NothingAfter, false);
}

bool StaticADMSExport::ProcessBDSFile() {
  BDSFileWriter writer(m_network, m_settings);
  // The writer names the member that failed.
  const auto writeShapefile = [this, &writer](const StepLog&, const std::string&) {
    // Without -dumpbounds the hook always succeeds and writes no shapefile.
    return !m_dumpBounds || writer.WriteBoundsShapefile();
  };
  // m_dumpBounds also makes the report lines name the shapefiles.
  return RunPass("ProcessBDSFile", BdsExtension, writer, NothingBefore, writeShapefile,
                 m_dumpBounds);
}

/*
 * Writes the static ADMS source files of a network, one file type per subclass.
 * ADMSSourceFileWriter holds the network, the settings, the file name, the output folder and the
 * separator, and runs the shared body: version line, optional extra head lines, column row, then
 * the rows of each non-connector link. Each subclass sets its columns in its constructor and
 * supplies WriteLinkRows. Callers set a file name and an output folder before Write, and Write
 * reports an error unless the AtomicFileWriter's Commit succeeds. The EIT writer also takes its
 * pollutant name through SetADMSPollutantName.
 */
#include "apps/outshape/ADMSSourceFileWriter.h"

#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/StringUtils.h"

namespace {

constexpr char WriteMethod[] = "Write";

bool FolderExists(const std::string& folder) {
  std::error_code error;
  // The error_code overload makes a filesystem error answer false instead of throwing;
  // SetOutputDirectory then tries to create the folder.
  return std::filesystem::exists(folder, error);
}

}  // namespace

std::string GeneralNumberText(double value) {
  std::ostringstream text;
  // Default stream formatting gives up to six significant digits: 10.0 gives "10" and 12.345678
  // gives "12.3457".
  text << value;
  return text.str();
}

// Fixed four decimals: 512345.67891 gives "512345.6789".
std::string CoordinateText(double value) { return FormatString("%.4f", value); }

// ---- ADMSSourceFileWriter ---------------------------------------------------

ADMSSourceFileWriter::ADMSSourceFileWriter(const Network& network, const ADMSSettings& settings,
                                           const char* className, const char* extension,
                                           std::string versionLine)
    : m_network(network),
      m_settings(settings),
      m_className(className),
      m_extension(extension),
      m_versionLine(std::move(versionLine)) {
  // SetFileName refuses UndefinedString, so m_fileName keeps its initial value, while
  // SetOutputDirectory stores UndefinedString and answers false without creating anything.
  SetFileName(UndefinedString);
  SetOutputDirectory(UndefinedString);
}

bool ADMSSourceFileWriter::SetFileName(const std::string& name) {
  // An empty or undefined name is refused and the earlier name is kept.
  if (name.empty() || StringNaturalCompare(name, UndefinedString) == 0) return false;
  m_fileName = name;
  return true;
}

bool ADMSSourceFileWriter::SetOutputDirectory(const std::string& folder, std::string* reason) {
  if (folder.empty() || StringNaturalCompare(folder, UndefinedString) == 0) {
    m_outputDirectory = UndefinedString;
    return false;
  }
  // The folder is stored before the existence check, so it stays the output folder even when
  // creating it fails; the reason comes from CreateDirectoryPath.
  m_outputDirectory = folder;
  if (FolderExists(folder)) return true;
  return CreateDirectoryPath(folder, reason);
}

std::string ADMSSourceFileWriter::GetFilePath() const {
  // The pass's folder text ends with a separator: the file takes no second one.
  return JoinFolderAndName(m_outputDirectory, m_fileName + m_extension);
}

bool ADMSSourceFileWriter::Write() {
  // A network without links fails before any file is opened.
  if (m_network.Links.Objects.empty()) {
    AddMessage("Invalid network pointer or no network links!", LevelError, m_className,
               WriteMethod);
    return false;
  }
  const std::string path = GetFilePath();
  AtomicFileWriter file(path);
  // The body is written only when the file opened; Commit's answer then decides the result, and
  // its FailureReason goes into the error message.
  if (file.IsOpen()) WriteBody(file.Stream());
  if (file.Commit()) return true;
  AddMessage(FailedWriteMessage(path, file.FailureReason()), LevelError, m_className, WriteMethod);
  return false;
}

void ADMSSourceFileWriter::WriteBody(std::ostream& stream) {
  // Order of the file: version line, extra head lines (only the SPT writer adds one), column row,
  // then the link rows.
  WriteLine(stream, m_versionLine);
  WriteExtraHeadLines(stream);
  WriteColumnRow(stream);
  for (const auto& entry : m_network.Links.Objects) {
    // Connectors are skipped here as in the hfc end section, so both name the same road links.
    if (entry.second->Link_Type == LinkTypeConnector) continue;
    WriteLinkRows(stream, *entry.second);
  }
}

void ADMSSourceFileWriter::WriteLine(std::ostream& stream, const std::string& line) const {
  stream << line << ADMSLineEnd;
}

void ADMSSourceFileWriter::WriteColumnRow(std::ostream& stream) const {
  std::string row;
  // Columns are joined with m_separator, with none after the last; for GPT this gives "Source
  // name", the separator, then "Source type".
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    if (i > 0) row += m_separator;
    row += m_columns[i];
  }
  WriteLine(stream, row);
}

// ---- EITFileWriter ----------------------------------------------------------

EITFileWriter::EITFileWriter(const Network& network, const ADMSSettings& settings)
    : ADMSSourceFileWriter(network, settings, "EITFileWriter", EitExtension,
                           settings.EIT_Version_Header) {
  InitialiseColumns();
}

bool EITFileWriter::SetADMSPollutantName(const std::string& name) {
  // An empty or unavailable name is refused, and the previous name is kept.
  if (name.empty() || StringNaturalCompare(name, NotAvailableString) == 0) return false;
  m_pollutantName = name;
  return true;
}

void EITFileWriter::InitialiseColumns() {
  m_columns = {"Source name", "Pollutant name", "Emission rate", "Comments"};
}

void EITFileWriter::WriteLinkRows(std::ostream& stream, const NetworkLink& link) {
  // One row per link, with the fixed emission rate "1.0" and m_comment as the last field.
  WriteLine(stream, link.Key + m_separator + m_pollutantName + m_separator + "1.0" + m_separator +
                        m_comment);
}

// ---- GPTFileWriter ----------------------------------------------------------

GPTFileWriter::GPTFileWriter(const Network& network, const ADMSSettings& settings)
    : ADMSSourceFileWriter(network, settings, "GPTFileWriter", GptExtension,
                           settings.GPT_Version_Header) {
  InitialiseColumns();
}

void GPTFileWriter::InitialiseColumns() { m_columns = {"Source name", "Source type"}; }

void GPTFileWriter::WriteLinkRows(std::ostream& stream, const NetworkLink& link) {
  // Each GPT row pairs the link key with the settings' Emitter_Type.
  WriteLine(stream, link.Key + m_separator + m_settings.Emitter_Type);
}

// ---- SPTFileWriter ----------------------------------------------------------

SPTFileWriter::SPTFileWriter(const Network& network, const ADMSSettings& settings)
    : ADMSSourceFileWriter(network, settings, "SPTFileWriter", SptExtension,
                           settings.SPT_Version_Header),
      m_emissionsDataset(settings.Emissions_Dataset),
      m_sourceType(settings.Emitter_Type),
      m_roadType(settings.Road_Type),
      m_roadWidth(settings.Road_Width),
      m_canyonHeight(settings.Canyon_Height),
      m_trafficFlowYear(
          settings.Period.Window.GetDateTimeParts(settings.Period.Window.Start).Year) {
  InitialiseColumns();
}

void SPTFileWriter::InitialiseColumns() {
  m_columns = {"Source name",
               "UseVAR file",
               "Specific heat capacity (J/kg/K)",
               "Molecular Mass (g)",
               "Temperature or density?",
               "Temperature (Degrees C) / Density (kg/m3)",
               "Actual or NTP?",
               "Efflux type keyword",
               "Velocity (m/s) / Volume flux (m3/s) / Momentum flux (m4/s2) / Mass flux (kg/s)",
               "Heat release rate (MW)",
               "Source type",
               "Height (m)",
               "Diameter (m)",
               "Line width (m) / Road width (m) / Volume depth (m) / Grid depth (m)",
               "Canyon Height (m)",
               "Angle 1 (deg)",
               "Angle 2 (deg)",
               "Mixing ratio (kg/kg)",
               "Traffic flows used",
               "Traffic flow year",
               "Traffic flow road type",
               "Main building",
               "Comments"};
}

void SPTFileWriter::WriteExtraHeadLines(std::ostream& stream) {
  // The dataset line sits between the version line and the column row.
  WriteLine(stream, m_emissionsDataset);
}

void SPTFileWriter::WriteLinkRows(std::ostream& stream, const NetworkLink& link) {
  // There are 23 fields, one under each of the 23 columns by position. Road_Type and Emitter_Type
  // come from settings that refuse a value holding the comma separator, because such a value would
  // shift the later fields. The default road width of 10.0 is written as "10".
  const std::string fields[] = {link.Key,
                                "No",
                                "0",
                                "0",
                                "Temperature",
                                "0",
                                "Actual",
                                "Velocity",
                                "0",
                                "0",
                                m_sourceType,
                                "0",
                                "0",
                                GeneralNumberText(m_roadWidth),
                                GeneralNumberText(m_canyonHeight),
                                "0",
                                "0",
                                "0",
                                "No",
                                std::to_string(m_trafficFlowYear),
                                m_roadType,
                                "(Main)",
                                " "};
  std::string row;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) row += m_separator;
    row += fields[i];
  }
  WriteLine(stream, row);
}

// ---- TFTFileWriter ----------------------------------------------------------

TFTFileWriter::TFTFileWriter(const Network& network, const ADMSSettings& settings)
    : ADMSSourceFileWriter(network, settings, "TFTFileWriter", TftExtension,
                           settings.TFT_Version_Header) {
  InitialiseColumns();
}

void TFTFileWriter::InitialiseColumns() {
  m_columns = {"Source name", "Vehicle category", "Average speed (km/hr)",
               "Vehicle count (vehicles/hour)"};
}

// The ADMS traffic-flow table stays empty: emissions come from the hourly tables.
void TFTFileWriter::WriteLinkRows(std::ostream& /*stream*/, const NetworkLink& /*link*/) {}

// ---- VGTFileWriter ----------------------------------------------------------

VGTFileWriter::VGTFileWriter(const Network& network, const ADMSSettings& settings)
    : ADMSSourceFileWriter(network, settings, "VGTFileWriter", VgtExtension,
                           settings.VGT_Version_Header) {
  InitialiseColumns();
}

void VGTFileWriter::InitialiseColumns() { m_columns = {"Source name", "X (m)", "Y (m)"}; }

void VGTFileWriter::WriteLinkRows(std::ostream& stream, const NetworkLink& link) {
  // One row per point, in list order: a link with 3 points writes 3 rows under the same key, and a
  // link with no points writes none.
  const PointList& points = link.GetPointList();
  for (std::uint32_t i = 0; i < points.GetPointCount(); ++i) {
    const SPoint3DStruct point = points.GetPoint(i);
    WriteLine(stream, link.Key + m_separator + CoordinateText(point.X) + m_separator +
                          CoordinateText(point.Y));
  }
}

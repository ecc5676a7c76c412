#pragma once

// The writers of the static ADMS source files: one comma-separated text file
// per type with CR LF line ends, a fixed head (version line, further head
// lines, column row) and rows from the road links of the network. Every link
// that is not a connector is one ADMS road source, named by its link key.
//
//   EITFileWriter writer(network, settings);
//   writer.SetOutputDirectory(folder);       // created when missing
//   writer.SetFileName("All_NOx_2018");
//   writer.SetADMSPollutantName("NOx");
//   if (!writer.Write()) ...                 // folder + "/" + name + ".eit"

#include <ostream>
#include <string>
#include <vector>

#include "apps/outshape/ADMSSettings.h"
#include "core/ErrorManager.h"
#include "network/Network.h"

// Line end of every ADMS source file.
inline constexpr char ADMSLineEnd[] = "\r\n";

class ADMSSourceFileWriter : public ErrorManager {
 public:
  ~ADMSSourceFileWriter() override = default;
  ADMSSourceFileWriter(const ADMSSourceFileWriter&) = delete;
  ADMSSourceFileWriter& operator=(const ADMSSourceFileWriter&) = delete;

  // Refuses an empty name or "UNDEFINED!" (natural comparison), keeping the old one.
  bool SetFileName(const std::string& name);
  // Refuses an empty folder or "UNDEFINED!" (the folder becomes "UNDEFINED!");
  // otherwise keeps it and creates it with its missing parents. False when it
  // could not be created: `reason`, when given, then takes what the system said.
  bool SetOutputDirectory(const std::string& folder, std::string* reason = nullptr);
  // Writes folder + "/" + name + extension, replacing an existing file. False,
  // with a message in the writer's own list, for a network without links or
  // a file that could not be written (naming it, with the system's reason).
  [[nodiscard]] bool Write();

  [[nodiscard]] const std::string& GetFileName() const { return m_fileName; }
  [[nodiscard]] const std::string& GetOutputDirectory() const { return m_outputDirectory; }
  [[nodiscard]] const std::vector<std::string>& GetColumns() const { return m_columns; }
  // The path that Write composes.
  [[nodiscard]] std::string GetFilePath() const;

 protected:
  ADMSSourceFileWriter(const Network& network, const ADMSSettings& settings, const char* className,
                       const char* extension, std::string versionLine);

  // Fills the column list.
  virtual void InitialiseColumns() = 0;
  // Everything after the head that Write checked: head lines, columns, rows.
  virtual void WriteBody(std::ostream& stream);
  // The lines between the version line and the column row.
  virtual void WriteExtraHeadLines(std::ostream& /*stream*/) {}
  // The rows of one road link.
  virtual void WriteLinkRows(std::ostream& stream, const NetworkLink& link) = 0;

  void WriteLine(std::ostream& stream, const std::string& line) const;
  void WriteColumnRow(std::ostream& stream) const;

  const Network& m_network;
  const ADMSSettings& m_settings;
  const char* m_className;
  const char* m_extension;
  std::string m_versionLine;
  std::string m_outputDirectory = UndefinedString;
  std::string m_fileName;
  std::string m_separator = CommaSeparator;
  std::vector<std::string> m_columns;
};

// Emission inventory (".eit"): one row per link with the ADMS pollutant and a
// unit emission rate.
class EITFileWriter : public ADMSSourceFileWriter {
 public:
  EITFileWriter(const Network& network, const ADMSSettings& settings);
  // Refuses an empty name or "NA" (natural comparison), keeping the old one.
  bool SetADMSPollutantName(const std::string& name);

 protected:
  void InitialiseColumns() override;
  void WriteLinkRows(std::ostream& stream, const NetworkLink& link) override;

 private:
  std::string m_pollutantName;
  std::string m_comment = "g/s/km";
};

// Source groups (".gpt"): one row per link with the source type.
class GPTFileWriter : public ADMSSourceFileWriter {
 public:
  GPTFileWriter(const Network& network, const ADMSSettings& settings);

 protected:
  void InitialiseColumns() override;
  void WriteLinkRows(std::ostream& stream, const NetworkLink& link) override;
};

// Source parameters (".spt"): the emissions dataset line, then 23 fields per link.
class SPTFileWriter : public ADMSSourceFileWriter {
 public:
  SPTFileWriter(const Network& network, const ADMSSettings& settings);

 protected:
  void InitialiseColumns() override;
  void WriteExtraHeadLines(std::ostream& stream) override;
  void WriteLinkRows(std::ostream& stream, const NetworkLink& link) override;

 private:
  std::string m_emissionsDataset;
  std::string m_sourceType;
  std::string m_roadType;
  double m_roadWidth;
  double m_canyonHeight;
  std::int32_t m_trafficFlowYear;
};

// Traffic flows (".tft"): the head only; the link walk writes no row.
class TFTFileWriter : public ADMSSourceFileWriter {
 public:
  TFTFileWriter(const Network& network, const ADMSSettings& settings);

 protected:
  void InitialiseColumns() override;
  void WriteLinkRows(std::ostream& stream, const NetworkLink& link) override;
};

// Source vertices (".vgt"): one row per point of each link.
class VGTFileWriter : public ADMSSourceFileWriter {
 public:
  VGTFileWriter(const Network& network, const ADMSSettings& settings);

 protected:
  void InitialiseColumns() override;
  void WriteLinkRows(std::ostream& stream, const NetworkLink& link) override;
};

// A double in the general notation of a text stream: at most six significant
// digits, no trailing zeros (10.0 gives "10", 7.25 gives "7.25").
[[nodiscard]] std::string GeneralNumberText(double value);

// A projected coordinate in fixed notation with three decimals, so that seven
// digits before the point keep their precision.
[[nodiscard]] std::string CoordinateText(double value);

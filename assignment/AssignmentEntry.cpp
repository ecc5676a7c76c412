/*
 * Holds the shared part of the assignment entries: the validity check, the input file name,
 * copying, JSON writing, reading fields 5 to 8 (and field 9 for the math-op kinds), and the frame
 * that runs one assignment action. RunAssignmentFrame drives an AssignmentSteps object in a fixed
 * order: LoadDemand, then IsMatrixDemand for the report, PrepareDemand, BuildAssignment,
 * RunAssignment and GetFinalFlows. It then builds a one-fleet output state and writes it. A
 * failing step ends the frame with false. WriteToJSON fixes the member order, and each kind
 * inserts its own members through WriteKindMembers.
 */
#include "assignment/AssignmentEntry.h"

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/TrafficState.h"

// Copies every record of the assignment's log into the entry's log, then clears all levels from
// the assignment, so each record ends up only in the entry.
void AssignmentSteps::MoveMessages(ErrorManager& assignment, ErrorManager& entryLog) {
  entryLog.AddMessages(assignment.Records.begin(), assignment.Records.end());
  assignment.ClearMessages(AllLevels);
}

TrafficState* AssignmentSteps::GetNetworkFlows(const Network* network) {
  if (network == nullptr) return nullptr;
  return network->BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey).Lock().Get();
}

bool AssignmentEntry::IsValid() const {
  // Valid means both data types lie in 1 to 5, the fleet key and Filename hold no "/", "\" or
  // "..", and Filename is neither empty nor equal to UndefinedString under StringNaturalCompare.
  return HasValidDataTypes() && HasLocalKey() && !Filename.empty() &&
         StringNaturalCompare(Filename.c_str(), UndefinedString) != 0 && IsLocalFileName(Filename);
}

std::string AssignmentEntry::GetInputFileName() const {
  // For Filename "demand" and In_Data_Type 3 this is "demand" plus JsonExtension; types 1, 2 and
  // unknown codes give UndefinedString.
  return MakeDataFileName(Filename, In_Data_Type);
}

void AssignmentEntry::CopyMembers(const AssignmentEntry& other) {
  // The base level copies the identity and both data types first; this level adds its two members,
  // and the kinds' CopyMembers call this one in turn.
  BaseTrafficEntry::CopyMembers(other);
  Scale_Factor = other.Scale_Factor;
  Filename = other.Filename;
}

bool AssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  // The kind's members sit between the data types and Scale_Factor, so a kind changes only
  // WriteKindMembers, never this frame.
  WriteKindMembers(writer);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void AssignmentEntry::WriteKindMembers(JSONMemberWriter& writer) const {
  writer.String("Filename", Filename);
}

bool AssignmentEntry::ReadCSVFields(const FileParser& parser) {
  // A field 5 that reads as infinite or too large refuses the line and leaves Scale_Factor
  // unchanged; a missing field or "NA" gives 0.0.
  if (!ReadRealField(parser, 5, Scale_Factor)) return false;
  Filename = parser.GetField(6);
  // Unknown or empty texts give 0 here; IsValid, which InitialiseFromCSV runs after the fields,
  // then refuses the line.
  In_Data_Type = ParseDataType(parser.GetField(7));
  Out_Data_Type = ParseDataType(parser.GetField(8));
  return true;
}

bool AssignmentEntry::RunAssignmentFrame(Network* network, const std::string& inDirectory,
                                         const std::string& outDirectory, AssignmentSteps& steps) {
  ReportProcessing();
  // Without a network neither the PCU value nor the output header can be taken, so the frame halts
  // before loading anything.
  if (network == nullptr) {
    ReportAction(LevelError, "Assignment has unrecoverable errors - halting!");
    return false;
  }

  const std::string inputPath =
      JoinFolderAndName(inDirectory, MakeDataFileName(Filename, In_Data_Type));
  if (!steps.LoadDemand(inputPath)) {
    ReportAction(LevelError, FailedFileMessage("Unable to load matrix", inputPath,
                                               InputReadFailureReason(inputPath)));
    return false;
  }
  ReportAction(LevelInfo,
               steps.IsMatrixDemand()
                   ? FormatString("Loaded matrix    :'%s'.", inputPath.c_str())
                   : FormatString("Loaded partial traffic state :'%s'.", inputPath.c_str()));
  ReportAction(LevelInfo, FormatString("Scale factor set : %.4f.", Scale_Factor));

  // Scaling happens here, after the load and before BuildAssignment, so the assignment sees scaled
  // values; the fleet's PCU value is clamped before the demand takes it.
  steps.PrepareDemand(Key, ClampPCUValue(network->GetFleetPCUValue(Key)), Scale_Factor);

  if (!steps.BuildAssignment(*this)) {
    ReportAction(LevelError, "Assignment has unrecoverable errors - halting!");
    return false;
  }
  // No ERROR is added here, because the steps have reported their own failure.
  if (!steps.RunAssignment(Handler)) return false;

  // SetSingleHeaderData gives the fresh state its fleet list and links first; CopyFleetData then
  // takes only the entry's fleet column, with factor 1.0, since PrepareDemand already scaled.
  TrafficState output;
  if (!SetSingleHeaderData(network, &output)) {
    ReportAction(LevelError, "Failed to set output header data from network!");
    return false;
  }
  const TrafficState* finalFlows = steps.GetFinalFlows();
  if (finalFlows == nullptr || !output.CopyFleetData(*finalFlows, Key, false, 1.0)) {
    ReportAction(LevelError, "Failed to copy data from final assignment to output!");
    return false;
  }
  return WriteOutputData(&output, outDirectory);
}

// ---- MathOpAssignmentEntry -----------------------------------------------------------

void MathOpAssignmentEntry::WriteKindMembers(JSONMemberWriter& writer) const {
  writer.String("Filename", Filename);
  writer.Uint64("Math_Op", Math_Op);
}

bool MathOpAssignmentEntry::ReadCSVFields(const FileParser& parser) {
  // A refused Scale_Factor stops the read before field 9 is looked at.
  if (!AssignmentEntry::ReadCSVFields(parser)) return false;
  const std::string& operation = parser.GetField(9);
  // NotAvailableString gives MathOpADD (1); any other text goes through ParseMathOp, so an unknown
  // or empty text stores MathOpUnknown (0).
  Math_Op = StringNaturalCompare(operation.c_str(), NotAvailableString) == 0
                ? MathOpADD
                : ParseMathOp(operation);
  return true;
}

void MathOpAssignmentEntry::CopyMembers(const MathOpAssignmentEntry& other) {
  AssignmentEntry::CopyMembers(other);
  // Math_Op is the only member this level adds.
  Math_Op = other.Math_Op;
}

// ---- MatrixAssignmentEntry -----------------------------------------------------------

void MatrixAssignmentEntry::WriteKindMembers(JSONMemberWriter& writer) const {
  // In this kind, Post_Mode comes before Filename in the JSON.
  writer.Uint64("Post_Mode", Post_Mode);
  writer.String("Filename", Filename);
}

void MatrixAssignmentEntry::CopyMembers(const MatrixAssignmentEntry& other) {
  AssignmentEntry::CopyMembers(other);
  Post_Mode = other.Post_Mode;
}

#include "network/ShapeFileRead.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/Platform.h"
#include "core/StringConstants.h"

namespace shape_read {
namespace {

// Shapelib opens the .shx and a code-page file beside the two files checked here, and those two
// again: each only as a plain file and without waiting, as every input is (InputFile), then read
// through the C library as Shapelib's own hooks read. Only reading is ever asked for here. A
// member keeps its path, so that a read of it that fails can be told of by name.
struct MemberFile {
  std::FILE* Stream = nullptr;
  std::string Path;
};

// What went wrong in Shapelib's file calls on this thread since the watch started: Shapelib's
// hooks carry no context of their own, and it says only that it failed. A failed read explains
// what follows it. Of the opens only the first failure is kept: after it Shapelib tries the name
// in capitals, or a code-page file that need not be there.
struct ReadTrouble {
  std::string OpenPath;
  std::string OpenReason;
  std::string ReadPath;
  std::string ReadReason;
  bool SystemFailed = false;    // the system refused a read or a seek
  bool ShapelibFailed = false;  // Shapelib reported an error
};
thread_local ReadTrouble trouble;

void NoteOpenFailure(const char* path, std::string reason) {
  if (!trouble.OpenPath.empty()) return;
  trouble.OpenPath = path;
  trouble.OpenReason = std::move(reason);
}

void NoteReadFailure(const MemberFile& member, std::string reason, bool bySystem) {
  trouble.SystemFailed = trouble.SystemFailed || bySystem;
  if (!trouble.ReadPath.empty()) return;
  trouble.ReadPath = member.Path;
  trouble.ReadReason = std::move(reason);
}

MemberFile& MemberOf(SAFile file) { return *reinterpret_cast<MemberFile*>(file); }

SAFile OpenMember(const char* path, const char* /*access*/) {
  std::string reason;
  const int descriptor = OpenPlainFileForReading(path, reason);
  if (descriptor < 0) {
    NoteOpenFailure(path, std::move(reason));
    return nullptr;
  }
  std::FILE* stream = ::fdopen(descriptor, "rb");
  if (stream == nullptr) {
    NoteOpenFailure(path, PlatformErrorText(errno));
    ::close(descriptor);
    return nullptr;
  }
  auto member = std::make_unique<MemberFile>();
  member->Stream = stream;
  member->Path = path;
  // Shapelib holds the member until it closes it (CloseMember).
  return reinterpret_cast<SAFile>(member.release());
}

SAOffset ReadMember(void* buffer, SAOffset size, SAOffset count, SAFile file) {
  MemberFile& member = MemberOf(file);
  const std::size_t read = std::fread(buffer, size, count, member.Stream);
  if (read < count && size > 0) {
    const int error = errno;
    // A read short of the end is Shapelib's to judge (it takes a last record that its index
    // makes 8 bytes too long); it explains a failure that Shapelib then reports.
    const bool bySystem = std::ferror(member.Stream) != 0;
    NoteReadFailure(member, bySystem ? PlatformErrorText(error) : "Unexpected end of file",
                    bySystem);
  }
  return read;
}

SAOffset WriteMember(void* /*buffer*/, SAOffset /*size*/, SAOffset /*count*/, SAFile /*file*/) {
  return 0;
}

SAOffset SeekMember(SAFile file, SAOffset offset, int whence) {
  MemberFile& member = MemberOf(file);
  if (::fseeko(member.Stream, static_cast<off_t>(offset), whence) == 0) return 0;
  NoteReadFailure(member, PlatformErrorText(errno), true);
  return static_cast<SAOffset>(-1);
}

SAOffset TellMember(SAFile file) { return static_cast<SAOffset>(::ftello(MemberOf(file).Stream)); }

int FlushMember(SAFile file) { return std::fflush(MemberOf(file).Stream); }

int CloseMember(SAFile file) {
  const std::unique_ptr<MemberFile> member(&MemberOf(file));
  return std::fclose(member->Stream);
}

void NoteShapelibError(const char* message) {
  trouble.ShapelibFailed = true;
  // Shapelib's own words still go where they always went.
  static const SAHooks defaults = [] {
    SAHooks hooks{};
    SASetupDefaultHooks(&hooks);
    return hooks;
  }();
  defaults.Error(message);
}

SAHooks PlainInputHooks() {
  SAHooks hooks{};
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = OpenMember;
  hooks.FRead = ReadMember;
  hooks.FWrite = WriteMember;
  hooks.FSeek = SeekMember;
  hooks.FTell = TellMember;
  hooks.FFlush = FlushMember;
  hooks.FClose = CloseMember;
  hooks.Error = NoteShapelibError;
  return hooks;
}

}  // namespace

void StartReadWatch() { trouble = ReadTrouble{}; }

bool ReadWatchFailed() { return trouble.SystemFailed || trouble.ShapelibFailed; }

void ReportMemberFailure(ErrorManager& log, const char* className) {
  std::string message;
  if (!trouble.ReadPath.empty()) {
    message = FailedFileMessage("Failed to read", trouble.ReadPath, trouble.ReadReason);
  } else if (!trouble.OpenPath.empty()) {
    message = FormatString("Failed to open '%s' file - %s!", trouble.OpenPath.c_str(),
                           trouble.OpenReason.c_str());
  } else {
    return;
  }
  log.AddMessage(message, LevelError, className, ReadMethod);
}

std::string DbfPathOf(const std::string& shapePath) {
  const bool hasFolder = shapePath.find_first_of("/\\") != std::string::npos;
  const std::string stem = ExtractFileStem(shapePath);
  return hasFolder ? ExtractDirectory(shapePath) + PathSeparator + stem + DbfExtension
                   : stem + DbfExtension;
}

bool OpenShapeFileInput(const std::string& path, const ShapeFileKind& kind, ErrorManager& log,
                        const char* className, ShapeFileInput& input) {
  const std::string dbfPath = DbfPathOf(path);
  for (const std::string* file : {&path, &dbfPath}) {
    if (!InputFile(*file).IsOpen()) {
      log.AddMessage(WithInputReadFailureReason(
                         FormatString("Failed to open '%s' file!", file->c_str()), *file),
                     LevelError, className, ReadMethod);
      return false;
    }
  }

  SAHooks hooks = PlainInputHooks();
  StartReadWatch();
  input.Shapes.reset(SHPOpenLL(path.c_str(), "rb", &hooks));
  if (!input.Shapes) {
    // The member that failed first (the .shx, or the .shp's header), then the step's words.
    ReportMemberFailure(log, className);
    log.AddMessage("Failed to obtain handle to shapefile!", LevelError, className, ReadMethod);
    return false;
  }
  int shapeType = 0;
  SHPGetInfo(input.Shapes.get(), &input.EntityCount, &shapeType, nullptr, nullptr);
  if (shapeType != kind.ShapeTypes[0] && shapeType != kind.ShapeTypes[1] &&
      shapeType != kind.ShapeTypes[2]) {
    log.AddMessage(FormatString("Invalid geometry type in shapefile (must be a %s object)!",
                                kind.GeometryName),
                   LevelError, className, ReadMethod);
    return false;
  }

  StartReadWatch();
  input.Table.reset(DBFOpenLL(dbfPath.c_str(), "rb", &hooks));
  if (!input.Table) {
    ReportMemberFailure(log, className);
    log.AddMessage("Failed to obtain handle to DBF file!", LevelError, className, ReadMethod);
    return false;
  }

  for (std::size_t i = 0; i < kind.FieldCount; ++i) {
    const char* name = kind.FieldNames[i];
    const int index = DBFGetFieldIndex(input.Table.get(), name);
    if (index >= 0) input.Fields.emplace(name, index);
  }
  const int recordCount = DBFGetRecordCount(input.Table.get());
  if (input.Fields.size() != kind.FieldCount || recordCount != input.EntityCount) {
    log.AddMessage(FormatString("The number of shape entities (%d) does not match the DBF record "
                                "count (%d)!",
                                input.EntityCount, recordCount),
                   LevelError, className, ReadMethod);
    return false;
  }
  return true;
}

}  // namespace shape_read

// Starting the program on Windows: CreateProcessW with the standard streams
// on files, and the command line quoted the way the CRT takes it apart.
#include <windows.h>

#include "io/system_text.h"
#include "support/run_program.h"

namespace korvant::test {
namespace {

// `argument` quoted so that the CRT's parser gives it back unchanged:
// backslashes count only in front of a quote.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() &&
      argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    line += quoted(wide_from_utf8(argument));
  }
  return line;
}

HANDLE open_inheritable(const std::string& path, bool for_writing) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(wide_from_utf8(path).c_str(),
                     for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     for_writing ? CREATE_ALWAYS : OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int run_with_streams(const std::vector<std::string>& argv,
                     const std::string& directory,
                     const std::string& stdin_path, const std::string& out_path,
                     const std::string& err_path) {
  HANDLE in = open_inheritable(stdin_path, false);
  HANDLE out = open_inheritable(out_path, true);
  HANDLE err = open_inheritable(err_path, true);

  int status = -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  std::wstring line = command_line(argv);
  std::wstring application = wide_from_utf8(argv[0]);
  std::wstring where = wide_from_utf8(directory);
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
      err != INVALID_HANDLE_VALUE &&
      CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                     0, nullptr, where.c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
      status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {in, out, err}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return status;
}

}  // namespace korvant::test

#include "mapdoc/data/gdal_session.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>
#include <string_view>

#include "platform/text/utf.h"

namespace mapdoc::data {
namespace {

thread_local std::string firstFailure, firstProblem;

// GDAL passes on a database server's message as it comes: on several lines,
// with the statement quoted ("LINE 1: ...") and a caret under the fault.
// A message is one line here; the statement is left out.
std::string oneLine(const char* message) {
  std::string out;
  std::string_view rest = message ? message : "";
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.rfind("LINE ", 0) == 0 || line.find_first_not_of("^ ") == std::string_view::npos) continue;
    if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

// Quiet, as CPLQuietErrorHandler, but keeps the first failure and the
// first warning or failure.
void CPL_STDCALL keepFirstFailure(CPLErr type, CPLErrorNum, const char* message) {
  if (!message || type < CE_Warning) return;
  if (firstProblem.empty()) firstProblem = oneLine(message);
  if (type >= CE_Failure && firstFailure.empty()) firstFailure = oneLine(message);
}

}  // namespace

void ensureGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    CPLSetErrorHandler(keepFirstFailure);
    GDALAllRegister();
  });
}

std::string firstGdalError() { return firstFailure.empty() ? lastGdalError() : firstFailure; }

std::string firstGdalProblem() { return firstProblem.empty() ? firstGdalError() : firstProblem; }

std::string lastGdalError() { return oneLine(CPLGetLastErrorMsg()); }

void clearGdalError() {
  CPLErrorReset();
  firstFailure.clear();
  firstProblem.clear();
}

std::string shownSource(const std::string& openName) {
  std::string out = openName;
  // Keyword form: password=value or password='value with \' escapes'.
  for (std::size_t at = 0; (at = out.find("password", at)) != std::string::npos;) {
    std::size_t i = at + 8;
    const bool keyword = at == 0 || out[at - 1] == ' ' || out[at - 1] == ':';
    while (i < out.size() && out[i] == ' ') ++i;
    if (!keyword || i >= out.size() || out[i] != '=') {
      at += 8;
      continue;
    }
    ++i;
    while (i < out.size() && out[i] == ' ') ++i;
    std::size_t end = i;
    if (end < out.size() && out[end] == '\'') {
      for (++end; end < out.size() && out[end] != '\''; ++end)
        if (out[end] == '\\') ++end;
      end = std::min(out.size(), end + 1);
    } else {
      while (end < out.size() && out[end] != ' ') ++end;
    }
    out.replace(i, end - i, "***");
    at = i + 3;
  }
  // URI form: scheme://user:password@host.
  if (const auto scheme = out.find("://"); scheme != std::string::npos) {
    const auto hostStart = scheme + 3;
    const auto at = out.find('@', hostStart), slash = out.find('/', hostStart);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = out.find(':', hostStart);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  return out;
}

void throwHostError(const std::string& message) { throw host::HostError(com::E_FAIL, text::fromUtf8(message)); }

void throwGdalError(const std::string& what) {
  const std::string detail = lastGdalError();
  clearGdalError();
  throwHostError(detail.empty() ? what : what + ": " + detail);
}

}  // namespace mapdoc::data

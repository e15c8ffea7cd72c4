#include "common/Win32DayName.h"

#include <windows.h>

#include "common/DayName.h"
#include "common/Win32Paths.h"

namespace qv::os {

std::string AbbreviatedDayNameIn(const wchar_t* locale, const std::tm& local) {
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(local.tm_year + 1900);
  date.wMonth = static_cast<WORD>(local.tm_mon + 1);
  date.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  date.wDay = static_cast<WORD>(local.tm_mday);
  wchar_t name[80];
  // The length counts the closing null, which the text does not keep.
  const int length = GetDateFormatEx(locale, 0, &date, L"ddd", name, 80, nullptr);
  if (length <= 1) return {};
  return Utf8FromWide(std::wstring_view(name, static_cast<size_t>(length - 1)));
}

std::string AbbreviatedDayName(const std::tm& local) {
  return AbbreviatedDayNameIn(LOCALE_NAME_USER_DEFAULT, local);
}

}  // namespace qv::os

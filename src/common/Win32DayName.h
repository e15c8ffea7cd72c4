#pragma once
// The Windows side of DayName.h, open to a locale chosen by name so that a test can ask for a
// given regional setting whatever the machine's own is.
//
//   AbbreviatedDayNameIn(locale, local)   the abbreviated day name of `local` in the locale
//                                         named `locale` ("it-IT"; LOCALE_NAME_USER_DEFAULT for
//                                         the user's), UTF-8 text; empty when the locale is
//                                         unknown or the date is not a valid one
// Windows builds only. Thread: any.
#include <ctime>
#include <string>

namespace qv::os {

std::string AbbreviatedDayNameIn(const wchar_t* locale, const std::tm& local);

}  // namespace qv::os

#pragma once
// The abbreviated name of a day of the week as the user's regional settings write it ("mar" for
// a Tuesday under Italian settings), for the status log's time prefix. One implementation per
// platform, chosen by CMake:
//   PosixDayName.cpp   the C library's LC_TIME locale (strftime "%a"), as the environment sets it
//   Win32DayName.cpp   the user's locale of the regional settings (GetDateFormatEx "ddd"), which
//                      the C runtime's strftime ignores: it always writes English names
//
//   AbbreviatedDayName(local)   the name of the day of `local` (broken-down local time), UTF-8
//                               text; empty when the platform gives none
// Thread: any.
#include <ctime>
#include <string>

namespace qv::os {

std::string AbbreviatedDayName(const std::tm& local);

}  // namespace qv::os

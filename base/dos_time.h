// File times packed as the original system's directory entries held them,
// the form the log keeps and the file list shows.
#ifndef VESK_BASE_DOS_TIME_H_
#define VESK_BASE_DOS_TIME_H_

#include <cstdint>
#include <ctime>

// The date word (years since 1980, month, day) and the time word (hours,
// minutes, seconds halved) of the local time |local|. A time before 1980
// packs as 1 January 1980, 00:00:00, and one after 2107 as the last time the
// words can hold, 31 December 2107, 23:59:58.
void pack_dos_time(const std::tm& local, uint16_t& date_word, uint16_t& time_word);

#endif  // VESK_BASE_DOS_TIME_H_

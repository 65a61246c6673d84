// The statuses with which the program ends, in one place.
#ifndef VESK_BASE_EXIT_STATUS_H_
#define VESK_BASE_EXIT_STATUS_H_

enum : int {
  STATUS_OK = 0,
  STATUS_DESTINATION_FAILED = 1,  // the destination cannot be opened or written
  STATUS_DECLINED = 2,            // the user declined after an invalid switch
  STATUS_NO_ROOM = 3,             // the page layout leaves no room for text
  STATUS_FILE_NOT_OPENED = 4,     // the definition or list file cannot be opened
  STATUS_NOT_SAVED = 5,           // the log or list file could not be saved
  STATUS_LOG_LOST = 400,          // the log table is gone (seen as 144)
};

#endif  // VESK_BASE_EXIT_STATUS_H_

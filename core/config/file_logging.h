#ifndef QV_FILE_LOGGING_H
#define QV_FILE_LOGGING_H

// The start-up step that sends the engine's output to a log file as well:
// declares the file-logging settings and, when file logging is on (on this
// platform through the ".pc" setting), adds a RotatedFileLogger for the
// configured path to the OS singleton's loggers. A path outside the user
// data folder is refused with a warning for the default one, as the logger
// truncates and rotates its file. Start-up runs it once the
// project settings and packs are loaded; what was printed before reaches
// the terminal only.

void setup_file_logging();

#endif // QV_FILE_LOGGING_H

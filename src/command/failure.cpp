/*
 * Words a failure for the user and settles the exit status. reportFailure rethrows the exception
 * being handled to learn its type, then writes one message to standard error. The core's errors go
 * through inEnglish, which picks a pattern by code and fills it with the arguments and, last, the
 * wording of the cause.
 */
#include "failure.h"

#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "core/text/error.h"
#include "shown_text.h"

namespace kivak::command {

namespace {

// The command's words for each of the core's failures; "%s" takes the arguments in turn, then the cause.
std::string_view englishPattern(ErrorCode code) {
    // There is no default, so a compiler that checks switches over enums can point out a code
    // without words. Such a code would get the empty pattern.
    switch (code) {
    case ErrorCode::NotAnInteger:
        return "'%s' is not a whole number";
    case ErrorCode::NotADate:
        return "'%s' is not a date";
    case ErrorCode::StreamRead:
        return "its stream ends too soon or breaks its rules";
    case ErrorCode::StreamWrite:
        return "a stream could not be written whole";
    case ErrorCode::BadStreamFormat:
        return "it is not a stream of the fridge's form";
    case ErrorCode::BadPropertyValue:
        return "a property's value is not valid";
    case ErrorCode::NoProperty:
        return "a property that does not exist";
    case ErrorCode::BadPropertyPath:
        return "a property's path is not valid";
    case ErrorCode::ImageListRead:
        return "an image list's data could not be read from the stream";
    case ErrorCode::ImageListWrite:
        return "an image list's data could not be written to the stream";
    case ErrorCode::InvalidIcon:
        return "the icon's image is not valid";
    case ErrorCode::CannotOpen:
        return "cannot open the file %s";
    case ErrorCode::CannotCreate:
        return "cannot create the file %s";
    case ErrorCode::FolderChanged:
        return "the folder %s is no longer the one it was";
    case ErrorCode::WhileReading:
        return "while reading %s: %s";
    case ErrorCode::NoFileThere:
        return "%s: it is no file, so it is neither read nor written";
    case ErrorCode::LinkToNothing:
        return "%s: the link leads to no file, so it is neither read nor written";
    case ErrorCode::StoreTooLarge:
        return "the store would be larger than the fridge reads";
    case ErrorCode::StoreUnreadable:
        return "the fridge could not read the store: %s";
    case ErrorCode::StoreChanged:
        return "%s would not read back as it was written";
    }
    return {};
}

} // namespace

std::string inEnglish(const Error& failure) {
    std::vector<std::string> pieces;
    for (const std::string& arg : failure.args())
        pieces.push_back(escaped(utf8(arg)));
    // The cause comes after the arguments, to fill the last "%s": WhileReading with "a.dat" and a
    // StreamRead cause gives "while reading a.dat: its stream ends too soon or breaks its rules".
    // Its text was escaped in its own call and is not escaped again.
    if (failure.cause()) pieces.push_back(inEnglish(*failure.cause()));
    // The views point into `pieces`, so they are made only once nothing more is added to it.
    return filledPattern(englishPattern(failure.code()), std::vector<std::string_view>(pieces.begin(), pieces.end()));
}

int reportFailure(int failedStatus) {
    std::string text;
    int status = failedStatus;
    try {
        // Rethrows the exception being handled; with none, this would end the program through
        // std::terminate. The order of the handlers matters: Failure and bad_alloc are also
        // std::exceptions and must be caught before the general handler.
        throw;
    } catch (const Failure& e) {
        text = e.what();
        switch (e.kind()) {
        case Failure::Kind::Usage:
            // For the command "export" the hint reads "Try 'zumelto-foods export --help'."; with
            // no command the name and its space drop out.
            text += "\nTry 'zumelto-foods " + (e.command().empty() ? "" : e.command() + " ") + "--help'.";
            // Usage and unreadable files have fixed statuses that override `failedStatus`; the
            // other failures keep it.
            status = 2;
            break;
        case Failure::Kind::Unreadable:
        case Failure::Kind::CannotOpen:
            status = 3;
            break;
        case Failure::Kind::BadData:
        case Failure::Kind::CutShort:
            // A reader's fault that no caller named: its excerpts are shown as a terminal can take them.
            text = escaped(text);
            break;
        case Failure::Kind::Failed:
            break;
        }
    } catch (const Error& e) {
        text = inEnglish(e);
    } catch (const std::bad_alloc&) {
        text = "out of memory; nothing was written";
    } catch (const std::exception& e) {
        text = escaped(e.what());
    }
    std::cerr << "zumelto-foods: " << text << "\n";
    return status;
}

} // namespace kivak::command

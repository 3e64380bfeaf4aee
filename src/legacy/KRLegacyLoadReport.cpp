#include "legacy/KRLegacyLoadReport.h"

#include "legacy/KRLegacyFileLookup.h"

#include <filesystem>
#include <ios>
#include <iostream>
#include <stdexcept>

std::string KRLegacyLoadReport::findAndAnnounce(const std::string& requestedPath)
{
    const std::string path = KRLegacyFileLookup::find(requestedPath).string();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        throw std::runtime_error("File not found: " + requestedPath);
    }
    std::cout << "Found " << path << "; OK. Loading..." << std::endl;
    return path;
}

void KRLegacyLoadReport::printFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::ios_base::failure& error) {
        std::cout << "I/O error: " << error.what() << std::endl;
    } catch (const std::runtime_error& error) {
        std::cout << "Runtime error: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "An unknown error occurred." << std::endl;
    }
}

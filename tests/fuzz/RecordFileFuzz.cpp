// Any bytes into the record file reader: it must fail cleanly or give a record that writes back to
// a file reading the same.

#include "game/world/RecordFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LocalSeve seve;
    std::string error;
    if (!RecordFile::Decode({data, size}, seve, error)) {
        if (error.empty()) {
            std::abort(); // every failure says why
        }
        return 0;
    }
    LocalSeve again;
    if (!RecordFile::Decode(RecordFile::Encode(seve), again, error) || !(again == seve)) {
        std::abort();
    }
    return 0;
}

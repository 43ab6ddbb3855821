// Any bytes into the binary object stream reader: it must fail cleanly or give an object that
// writes back to a stream reading the same.

#include "protocol/Nrbf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    halvex::protocol::TumbraxObject object;
    std::string error;
    if (!halvex::protocol::ReadNrbf({data, size}, object, error)) {
        if (error.rfind("NRBF: ", 0) != 0) {
            std::abort(); // every failure names itself
        }
        return 0;
    }
    halvex::protocol::TumbraxObject again;
    if (!halvex::protocol::ReadNrbf(halvex::protocol::WriteNrbf(object), again, error) ||
        !(again == object)) {
        std::abort();
    }
    return 0;
}

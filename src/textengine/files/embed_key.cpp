// The embed key (20).
#include "textengine/files/key_contents_internal.h"

namespace textengine {

const KeyContents kEmbedKeyContents[] = {
    {20, nullptr, nullptr},
};
const int kEmbedKeyCount = int(std::size(kEmbedKeyContents));

}  // namespace textengine

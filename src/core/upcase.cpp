#include "upcase.h"

namespace hm::detail {

#include "upcase_table.inc"

}  // namespace hm::detail

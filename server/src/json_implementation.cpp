// Boost.JSON compiled into this library, so neither the server nor the
// desktop host that embeds it needs the shared Boost.JSON library.
#include <boost/json/src.hpp>

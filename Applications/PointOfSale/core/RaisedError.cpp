/*
 * Rethrows the exception being handled to sort it by type, bad_alloc before std::exception, its
 * base.
 */
#include "RaisedError.h"

#include <component/ComError.h>

#include <exception>
#include <new>

namespace core {

RaisedError currentError()
{
    try {
        // With no exception being handled, this calls std::terminate.
        throw;
    } catch (const platform::ComError &error) {
        return {error.number(), error.description()};
    } catch (const std::bad_alloc &) {
        return {7, "Out of memory"};
    } catch (const std::exception &error) {
        return {51, error.what()};
    }
}

} // namespace core

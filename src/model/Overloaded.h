#pragma once

namespace velmora::model {

// One callable of several lambdas, for std::visit: a case no lambda takes does not compile, so
// a new case of a variant is an error everywhere it is not handled. Write one lambda per case,
// never a generic one that takes them all.
template <typename... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
template <typename... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace velmora::model

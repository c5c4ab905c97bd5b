// Builds one visitor out of several lambdas, for std::visit over a Value.
#pragma once

namespace vorn::db::detail {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace vorn::db::detail

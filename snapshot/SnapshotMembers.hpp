#pragma once
// The members of each record with their JSON names, in declaration order: the one list that both
// the decoder and the writer walk, so adding a field to a record is one line here. The order is
// the order of reading and of writing.
#include <string_view>
#include <tuple>

#include "snapshot/Snapshot.hpp"

namespace orvax {

// One member: its JSON name and the field it fills.
template <class Record, class T>
struct Member {
    std::string_view name;
    T Record::*field;
};

template <class Record, class T>
constexpr Member<Record, T> member(std::string_view name, T Record::*field) {
    return {name, field};
}

// Specialised for each record type; `list` is a tuple of Member in declaration order.
template <class Record>
struct MembersOf;

template <class T>
concept JsonRecord = requires { MembersOf<T>::list; };

template <>
struct MembersOf<Snapshot::Core> {
    using R = Snapshot::Core;
    static constexpr auto list = std::tuple{
        member("load", &R::load),
        member("isEfficiency", &R::isEfficiency),
    };
};

template <>
struct MembersOf<Snapshot::Battery> {
    using R = Snapshot::Battery;
    static constexpr auto list = std::tuple{
        member("percent", &R::percent),
        member("cycles", &R::cycles),
        member("timeRemaining", &R::timeRemaining),
        member("adapterW", &R::adapterW),
        member("health", &R::health),
        member("watts", &R::watts),
        member("systemLoadW", &R::systemLoadW),
        member("charging", &R::charging),
        member("onAC", &R::onAC),
        member("full", &R::full),
    };
};

template <>
struct MembersOf<Snapshot::Proc> {
    using R = Snapshot::Proc;
    static constexpr auto list = std::tuple{
        member("id", &R::id),
        member("name", &R::name),
        member("cpu", &R::cpu),
    };
};

template <>
struct MembersOf<Snapshot> {
    using R = Snapshot;
    static constexpr auto list = std::tuple{
        member("timestamp", &R::timestamp),
        member("chip", &R::chip),
        member("cpu", &R::cpu),
        member("cores", &R::cores),
        member("cpuHistory", &R::cpuHistory),
        member("tempHistory", &R::tempHistory),
        member("loadAvg", &R::loadAvg),
        member("gpu", &R::gpu),
        member("gpuCores", &R::gpuCores),
        member("memUsedGB", &R::memUsedGB),
        member("memTotalGB", &R::memTotalGB),
        member("memPressure", &R::memPressure),
        member("diskFreeGB", &R::diskFreeGB),
        member("diskTotalGB", &R::diskTotalGB),
        member("cpuTemp", &R::cpuTemp),
        member("cpuTempMax", &R::cpuTempMax),
        member("ssdTemp", &R::ssdTemp),
        member("batteryTemp", &R::batteryTemp),
        member("thermalState", &R::thermalState),
        member("battery", &R::battery),
        member("netDown", &R::netDown),
        member("netUp", &R::netUp),
        member("netDownHistory", &R::netDownHistory),
        member("netUpHistory", &R::netUpHistory),
        member("procs", &R::procs),
        member("sleepBlockers", &R::sleepBlockers),
        member("drives", &R::drives),
        member("uptime", &R::uptime),
    };
};

}  // namespace orvax

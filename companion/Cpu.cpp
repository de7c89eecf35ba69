/*
 * Turns kernel text into processor facts: CPU list strings, cleaned model names, the set of
 * efficiency cores and per-sample load. CpuSource finds the efficiency cores once at construction
 * and keeps them sorted for binary_search. Each sample() then parses every cpu line of /proc/stat
 * into busy and total tick counts and compares them with the previous sample's counts held in
 * all_, ids_ and cores_. The Now buffers are swapped into place rather than allocated afresh each
 * sample.
 */
#include "companion/Cpu.hpp"

#include <algorithm>
#include <dirent.h>

namespace orvax::companion {

// Example: " 0-3,8 \n" gives 0,1,2,3,8; parts such as "3-1" or "x" are dropped while the rest are
// kept.
std::vector<int> parseCpuList(std::string_view text) {
    std::vector<int> cpus;
    text = trim(text);
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const auto dash = part.find('-');
        const auto first = parseInteger(part.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseInteger(part.substr(dash + 1));
        // A bound on the range keeps garbage from allocating without end.
        if (!first || !last || *first < 0 || *last < *first || *last > 65535) continue;
        for (auto i = *first; i <= *last; ++i) cpus.push_back(static_cast<int>(i));
    }
    return cpus;
}

std::string tidyChipName(std::string_view name) {
    name = trim(name);
    // Example: "Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz" loses " @ 1.80GHz" here, then the marks
    // and the " CPU" tail below.
    if (const auto at = name.find(" @ "); at != std::string_view::npos) name = name.substr(0, at);
    // Trademark marks become spaces, and runs of white space one space.
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t skip = 0;
        for (const std::string_view noise : {"(R)", "(r)", "(TM)", "(tm)", "\u00ae", "\u2122"})
            if (name.substr(i).starts_with(noise)) skip = noise.size();
        // A mark counts as a space, so "Core(TM)i7" still gets a space between its words.
        const bool space = skip > 0 || name[i] == ' ' || name[i] == '\t';
        if (!space) out += name[i];
        else if (!out.empty() && out.back() != ' ') out += ' ';
        i += skip ? skip : 1;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    for (const std::string_view tail : {" CPU", " Processor"}) {
        if (out.ends_with(tail)) out.resize(out.size() - tail.size());
    }
    // "AMD Ryzen 7 5800X 8-Core" after the "Processor" went.
    if (const auto at = out.rfind(' '); at != std::string::npos && out.ends_with("-Core")) out.resize(at);
    return out;
}

CpuSource::CpuSource(const Root& root) : root_(root), stat_(root.path("proc/stat")) {
    efficiency_ = efficiencyCpus();
    std::sort(efficiency_.begin(), efficiency_.end());
}

std::string CpuSource::chipName() const {
    std::string buffer;
    if (readFile(root_.path("proc/cpuinfo"), buffer)) {
        std::string_view text = buffer;
        while (!text.empty()) {
            const auto nl = text.find('\n');
            const std::string_view line = text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
            const auto colon = line.find(':');
            // The first "model name" line that tidies to something non-empty wins; later lines are
            // not read.
            if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "model name") continue;
            if (auto name = tidyChipName(line.substr(colon + 1)); !name.empty()) return name;
        }
    }
    for (const char* model : {"proc/device-tree/model", "sys/firmware/devicetree/base/model"})
        if (readFile(root_.path(model), buffer, 4096)) {
            // The device tree holds NUL-terminated strings.
            buffer.resize(std::min(buffer.size(), buffer.find('\0')));
            if (auto name = tidyChipName(buffer); !name.empty()) return name;
        }
    return {};
}

std::vector<int> CpuSource::efficiencyCpus() const {
    // The atom list counts only when the core list also exists, that is on a hybrid part.
    if (const auto atom = readLine(root_.path("sys/devices/cpu_atom/cpus")); atom && exists(root_.path("sys/devices/cpu_core/cpus")))
        return parseCpuList(*atom);
    // ARM big.LITTLE: relative capacities, the largest being the big cores.
    std::vector<std::pair<int, std::int64_t>> capacity;
    const std::string dir = root_.path("sys/devices/system/cpu");
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            std::string_view name = e->d_name;
            if (!name.starts_with("cpu")) continue;
            const auto id = parseInteger(name.substr(3));
            if (!id || *id < 0) continue;
            if (const auto c = readInteger(dir + "/" + e->d_name + "/cpu_capacity"); c && *c > 0)
                capacity.emplace_back(static_cast<int>(*id), *c);
        }
        ::closedir(d);
    }
    std::vector<int> little;
    std::int64_t largest = 0;
    for (const auto& [id, c] : capacity) largest = std::max(largest, c);
    // Example: capacities 1024, 1024, 446 and 446 leave the two 446 CPUs; when all are equal, none
    // is below the largest and the list is empty.
    for (const auto& [id, c] : capacity)
        if (c < largest) little.push_back(id);
    std::sort(little.begin(), little.end());
    return little;
}

void CpuSource::sample(Snapshot& s) {
    s.cpu = 0;
    s.cores.clear();
    // An unreadable file unprimes the source, so the next good read reports 0 rather than a delta
    // across the gap.
    if (!stat_.read(buffer_)) {
        primed_ = false;
        return;
    }
    idsNow_.clear();
    coresNow_.clear();
    Times allNow;
    bool haveAll = false;
    std::string_view text = buffer_;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.starts_with("cpu")) continue;
        const std::string_view label = nextField(line);
        // user nice system idle iowait irq softirq steal; guest time is already inside user.
        std::uint64_t v[8] = {};
        bool ok = true;
        for (auto& x : v) {
            const std::string_view f = nextField(line);
            if (f.empty()) break;  // older kernels have fewer columns
            const auto n = parseInteger(f);
            if (!n || *n < 0) {
                ok = false;
                break;
            }
            x = static_cast<std::uint64_t>(*n);
        }
        // A line with a bad number is skipped whole, which leaves that core out of this sample.
        if (!ok) continue;
        Times t;
        for (const auto x : v) t.total += x;
        // Idle and iowait are the only columns not counted as busy.
        t.busy = t.total - v[3] - v[4];
        if (label == "cpu") {
            allNow = t;
            haveAll = true;
        } else if (const auto id = parseInteger(label.substr(3)); id && *id >= 0) {
            idsNow_.push_back(static_cast<int>(*id));
            coresNow_.push_back(t);
        }
    }
    const auto load = [](const Times& before, const Times& after) {
        // Example: busy going from 100 to 150 while total goes from 1000 to 1200 gives 0.25; a
        // total that did not grow, or busy that fell, gives 0.
        if (after.total <= before.total || after.busy < before.busy) return 0.0;
        const double l = static_cast<double>(after.busy - before.busy) / static_cast<double>(after.total - before.total);
        return std::clamp(l, 0.0, 1.0);
    };
    if (haveAll && primed_) s.cpu = load(all_, allNow);
    s.cores.reserve(idsNow_.size());
    for (std::size_t i = 0; i < idsNow_.size(); ++i) {
        const int id = idsNow_[i];
        double l = 0;
        // Cores are matched by number: one going offline shifts the lines.
        if (primed_) {
            const auto it = std::find(ids_.begin(), ids_.end(), id);
            if (it != ids_.end()) l = load(cores_[static_cast<std::size_t>(it - ids_.begin())], coresNow_[i]);
        }
        // binary_search relies on the sort done in the constructor.
        s.cores.push_back({.load = l, .isEfficiency = std::binary_search(efficiency_.begin(), efficiency_.end(), id)});
    }
    all_ = allNow;
    ids_.swap(idsNow_);
    cores_.swap(coresNow_);
    // Priming needs the aggregate line, so per-core loads also wait until a sample that has it.
    primed_ = haveAll;
}

}  // namespace orvax::companion

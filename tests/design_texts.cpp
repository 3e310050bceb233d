#include "design_texts.hpp"

#include <fstream>
#include <sstream>

namespace lfsim {

std::string example_text(const std::string& name) {
    std::ifstream in(std::string(LFSIM_SOURCE_DIR) + "/examples/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string large_signal_example() {
    std::ifstream in(std::string(LFSIM_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t section = readme.find("\n### Large signal\n");
    if (section == std::string::npos) return "";
    const size_t begin = readme.find("```toml\n", section) + 8;
    return readme.substr(begin, readme.find("```\n", begin) - begin);
}

std::string twelve_subchambers() {
    std::string t = example_text("case1.toml");
    t = t.substr(0, t.find("[[chamber]]"));
    t += "[[chamber]]\nname = \"main\"\nvolume = 40\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        t += "[[chamber]]\nname = \"sub" + n + "\"\nvolume = " + std::to_string(3 + i) + "\n";
        t += "[[duct]]\nname = \"in" + n + "\"\nfrom = \"main\"\nto = \"sub" + n + "\"\narea = " +
             std::to_string(6 + i) + "\nlength = " + std::to_string(60 + 5 * i) + "\ndamping = 1\n";
        t += "[[duct]]\nname = \"out" + n + "\"\nfrom = \"sub" + n + "\"\nto = \"outside\"\narea = 10\nlength = " +
             std::to_string(90 + 7 * i) + "\ndamping = 1\n";
    }
    return t;
}

std::string two_drivers(const std::string& wiring) {
    const std::string woofer = "mass = 30.0\nradius = 8.3\nfs = 30.0\nqms = 4.0\nre = 6.0\nbl = 8.5\nle = 0.5\nxmax = 6\n";
    return "[drive]\nwiring = \"" + wiring + "\"\nrg = 0.4\n" + "[[driver]]\nname = \"front\"\n" + woofer +
           "back = \"box\"\nfront = \"outside\"\n" +
           "[[driver]]\nname = \"rear\"\nmass = 22.0\nradius = 7.0\nfs = 38.0\nqms = 6.0\nre = 4.0\nbl = 6.0\n"
           "le = 0.3\npolarity = \"reversed\"\nback = \"outside\"\nfront = \"box\"\n" +
           "[[chamber]]\nname = \"box\"\nvolume = 40\n[[duct]]\nname = \"port\"\nfrom = \"box\"\nto = \"outside\"\n"
           "area = 40\nlength = 200\n";
}

std::string edited_design(const std::string& name, const std::string& from, const std::string& to, bool* found) {
    std::string t = name == "twelve"     ? twelve_subchambers()
                    : name == "woofer"   ? large_signal_example()
                    : name == "parallel" ? two_drivers("parallel")
                    : name == "series"   ? two_drivers("series")
                                         : example_text(name);
    if (found) *found = true;
    if (!from.empty()) {
        const size_t at = t.find(from);
        if (at == std::string::npos) {
            if (found) *found = false;
        } else {
            t.replace(at, from.size(), to);
        }
    }
    return t;
}

std::unique_ptr<DriveSignal> burst(double f, double volts, double length) {
    SignalRequest request;
    request.kind = SignalKind::burst;
    request.frequency = f;
    request.voltage = volts;
    std::unique_ptr<DriveSignal> signal;
    if (!make_drive_signal(request, "", length, 48000, signal).ok()) return nullptr;
    return signal;
}

}  // namespace lfsim

#include "design/network_model.hpp"

#include <cmath>

#include "input/time_base.hpp"

namespace lfsim {

namespace {

// +1 when a positive displacement of the mass moves air into the place, -1 when out of it.
int sign_into(const std::string& place, const std::string& from, const std::string& to) {
    return place == to ? 1 : place == from ? -1 : 0;
}

}  // namespace

NetworkModel network_model(const Design& design) {
    NetworkModel net;
    ResponseModel& m = net.response;
    const DesignDriver& d = design.driver;
    const double gamma = design.air.cp_cv, pressure = design.air.pressure, density = design.air.density;

    // Every term in the order and the units of the run's stages (areas in cm^2, lengths in mm),
    // so that a case record gives the same numbers to the last bit.
    struct Mass {
        std::string from, to;  // the driver's back and front
        double A;              // cm^2
    };
    std::vector<Mass> masses;
    const double A0 = d.radius * d.radius * pi;
    masses.push_back({d.back, d.front, A0});
    m.M[0] = d.mass * 0.001;
    m.C[0] = d.fs * two_pi * d.mass * 0.001 / d.qms;
    const double Ku = d.fs * d.fs * two_pi_squared * m.M[0];
    net.mass_names.push_back("driver");
    int i = 1;
    for (const DesignDuct& duct : design.ducts) {
        masses.push_back({duct.from, duct.to, duct.area});
        // Air plug of the duct: cross-section in m^2 times length in m times density.
        m.M[i] = duct.area * 0.0001 * duct.length * 0.001 * density;
        const double dia = 2 * std::sqrt(duct.area / pi) / 100;
        m.C[i] = duct.length * duct.damping * 0.001 * dia;
        m.ducts.push_back({i, duct.name});
        net.mass_names.push_back(duct.name);
        ++i;
    }
    std::vector<double> suspension(masses.size(), 0.0);
    suspension[0] = Ku;
    for (const DesignRadiator& r : design.radiators) {
        masses.push_back({r.from, r.to, r.area});
        m.M[i] = r.mass * 0.001;
        m.C[i] = r.fs * two_pi * r.mass * 0.001 / r.qms;
        suspension.push_back(r.fs * r.fs * two_pi_squared * m.M[i]);
        net.mass_names.push_back(r.name);
        ++i;
    }
    m.ND = static_cast<int>(masses.size());

    // Each chamber's air spring couples every mass that moves its boundary, with the sign of the
    // direction each moves into it: KH[i][j] += s_i*s_j*KS, in the driver-area units of the
    // run's standard matrix, then K = KH*R_i*R_j.
    MassMatrix KH{};
    for (const DesignChamber& c : design.chambers) {
        const double KS = A0 * gamma * A0 * 1e-8 * pressure / (c.volume / 1000);
        net.KS.push_back(KS);
        for (int a = 0; a < m.ND; ++a) {
            const int sa = sign_into(c.name, masses[a].from, masses[a].to);
            if (sa == 0) continue;
            for (int b = 0; b < m.ND; ++b) {
                const int sb = sign_into(c.name, masses[b].from, masses[b].to);
                if (sb != 0) KH[a][b] = KH[a][b] + sa * sb * KS;
            }
        }
    }
    MassVector ratio{};
    ratio[0] = 1;
    for (int a = 1; a < m.ND; ++a) ratio[a] = masses[a].A / A0;
    for (int a = 0; a < m.ND; ++a)
        for (int b = 0; b < m.ND; ++b) m.K[a][b] = KH[a][b] * ratio[a] * ratio[b];
    // The suspensions act on their own mass alone; the driver's ratio is 1, so adding Ku here
    // gives what the run's KH[0][0] + Ku gives.
    for (int a = 0; a < m.ND; ++a) m.K[a][a] = m.K[a][a] + suspension[a];

    // Air moving into the open counts positive, out of it negative.
    for (int a = 0; a < m.ND; ++a) {
        const int s = sign_into(std::string(outside), masses[a].from, masses[a].to);
        m.area[a] = s * (masses[a].A * 0.0001);
        net.R[a] = design.analysis.all_masses ? ratio[a] : s * ratio[a];
    }

    m.driver.Sd = A0 * 0.0001;
    m.driver.Mms = m.M[0];
    m.driver.Cms = 1 / Ku;
    m.driver.Rms = m.C[0];
    m.driver.fs = d.fs;
    m.driver.Qms = d.qms;
    m.air.gamma_p0 = gamma * pressure;
    m.air.rho = density;
    net.force = design.analysis.force;
    net.bit = design.analysis.resolution_bit;
    return net;
}

Model network_state(const NetworkModel& net) {
    Model s;
    const ResponseModel& m = net.response;
    s.ND = m.ND;
    s.K = m.K;
    s.M = m.M;
    s.C = m.C;
    s.R = net.R;
    s.b = net.force;
    s.vvso = 0;
    // The sequence's time base, as set_time_base sets it for its 10 Hz base.
    s.bit = net.bit;
    s.division = static_cast<int>(std::pow(2.0, s.bit));
    set_sequence_base(s);
    return s;
}

}  // namespace lfsim

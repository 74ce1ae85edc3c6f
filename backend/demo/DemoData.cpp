/*
 * Fills every demo area inside one write on the store, in a fixed order, so an area can rely on
 * rows inserted by the areas before it. The transaction either completes as a whole or, when the
 * database turns out to hold companies already, reports false.
 */
#include "demo/DemoData.h"

#include "demo/DemoBoleto.h"
#include "demo/DemoCheque.h"
#include "demo/DemoEmission.h"
#include "demo/DemoFinance.h"
#include "demo/DemoLabels.h"
#include "demo/DemoLimitada.h"
#include "demo/DemoReferencia.h"
#include "store/Database.h"
#include "store/ShellStore.h"

namespace zalt::backend {

bool fillDemoData(Store& store, const Date& today, const HashCost& cost) {
    // This is checked before hashing the passwords, which is slow at the interactive cost. It is
    // checked again inside the write, since another process may fill the database between the two
    // checks.
    if (hasCompanies(store.connection())) return false;
    const std::vector<std::string> hashes = hashDemoPasswords(cost);
    return store.write([&](Connection& c) {
        if (hasCompanies(c)) return false; // another process filled it meanwhile
        DemoContext ctx{c, today};
        fillDemoShell(ctx, hashes);
        fillDemoEmission(ctx);
        fillDemoCheque(ctx);
        fillDemoFinance(ctx);
        fillDemoBoleto(ctx);
        fillDemoLimitada(ctx);
        fillDemoLabels(ctx);
        fillDemoReferencia(ctx);
        return true;
    });
}

} // namespace zalt::backend

/**
 * Inside the desktop host, covers the whole window when the download portal offers a newer version;
 * its one button opens the installer's address in the user's browser. Outside the host it does nothing.
 * The check runs at start-up; the covering page arrives as a chunk once an offer is found.
 */
import { useEffect, useState } from "react";
import { PORTAL_URL } from "@/config";
import { lazyScreen } from "@/utils/lazyScreen";
import { checkForUpdate, type UpdateOffer } from "@/utils/updateCheck";

const UpdateGatePage = lazyScreen(() => import("./UpdateGatePage").then((m) => m.UpdateGatePage));

export function UpdateGate({ portal = PORTAL_URL }: { portal?: string }) {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  useEffect(() => {
    let live = true;
    void checkForUpdate(portal).then((found) => {
      if (live && found) setOffer(found);
    });
    return () => {
      live = false;
    };
  }, [portal]);

  if (!offer) return null;
  return <UpdateGatePage offer={offer} />;
}

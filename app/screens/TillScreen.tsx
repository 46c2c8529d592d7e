import { POSScreen } from "./pos/POSScreen";

/** The "Caisse" tab once a shift is open: the sales screen. */
export function TillScreen(props: { targetOrderId?: string; onTargetHandled?: () => void }) {
  return <POSScreen targetOrderId={props.targetOrderId} onTargetHandled={props.onTargetHandled} />;
}

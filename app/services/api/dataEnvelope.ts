import { type ApiResponse, type DataEnvelope, unwrap, unwrapData } from "@/services/api/api";

/**
 * Awaits one client call and returns the `data` member of its body. A failed answer throws the
 * error that `unwrap` makes of it (the back-end's text, else the transport's problem code).
 */
export async function dataOf<T>(request: Promise<ApiResponse<unknown>>): Promise<T> {
  return unwrapData((await request) as ApiResponse<DataEnvelope<T>>) as T;
}

/** Awaits one client call whose answer is not needed; a failed answer still throws. */
export async function checked(request: Promise<ApiResponse<unknown>>): Promise<void> {
  unwrap(await request);
}

/** A registered till; the till reads only `id` and `name`. */
export interface Device {
  id: string;
  name: string;
  [key: string]: unknown;
}

import { useCallback, useMemo, useState } from "react";
import { STOCK_PAGE_SIZE, searchKept } from "@/models/stock";

export interface SearchPaginate<T> {
  query: string;
  setQuery: (query: string) => void;
  visibleItems: T[];
  hasMore: boolean;
  loadMore: () => void;
  totalFiltered: number;
}

/** Search of a list by a text key, shown by pages; a new query starts again at one page. */
export function useSearchPaginate<T>(
  items: readonly T[],
  key: (item: T) => string,
  pageSize = STOCK_PAGE_SIZE,
): SearchPaginate<T> {
  const [query, setQueryState] = useState("");
  const [count, setCount] = useState(pageSize);
  // biome-ignore lint/correctness/useExhaustiveDependencies: the key reads a field of the items, fixed per list
  const kept = useMemo(() => searchKept(items, key, query), [items, query]);
  const setQuery = useCallback(
    (next: string) => {
      setQueryState(next);
      setCount(pageSize);
    },
    [pageSize],
  );
  const loadMore = useCallback(() => setCount((n) => n + pageSize), [pageSize]);
  return {
    query,
    setQuery,
    visibleItems: kept.slice(0, count),
    hasMore: count < kept.length,
    loadMore,
    totalFiltered: kept.length,
  };
}

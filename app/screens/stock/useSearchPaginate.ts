import { useCallback, useEffect, useMemo, useState } from "react";
import { SEARCH_FROM, STOCK_PAGE_SIZE, searchKept } from "@/models/stockFormat";

export interface SearchPaginate<T> {
  query: string;
  setQuery: (query: string) => void;
  /** The list is long enough to get a search box. */
  searchable: boolean;
  visibleItems: T[];
  hasMore: boolean;
  loadMore: () => void;
  totalFiltered: number;
}

/**
 * Search of a list by a text key, shown by pages; a new query starts again at one page. A list short
 * enough to lose its search box loses its query with it, so no row stays hidden with nothing to
 * clear the filter.
 */
export function useSearchPaginate<T>(
  items: readonly T[],
  key: (item: T) => string,
  pageSize = STOCK_PAGE_SIZE,
): SearchPaginate<T> {
  const [typed, setQueryState] = useState("");
  const [count, setCount] = useState(pageSize);
  const searchable = items.length > SEARCH_FROM;
  const query = searchable ? typed : "";
  useEffect(() => {
    if (!searchable) setQueryState("");
  }, [searchable]);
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
    searchable,
    visibleItems: kept.slice(0, count),
    hasMore: count < kept.length,
    loadMore,
    totalFiltered: kept.length,
  };
}

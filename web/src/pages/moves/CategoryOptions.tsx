import { exerciseCategories } from '../../domain/catalogue';

/** One entry per movement category, in the catalogue's order, each valued by its name. */
export function CategoryOptions() {
  return exerciseCategories.map((category) => (
    <option key={category} value={category}>
      {category}
    </option>
  ));
}
